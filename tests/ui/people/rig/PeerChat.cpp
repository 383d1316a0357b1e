/*
 * Drives chat sessions without a window, turning text commands into the calls a chat window would
 * make and requests from peers into conversation changes. A command reaches the peer's
 * Conversation, whose session calls back into it as host, and those callbacks build requests that
 * go out through the client's core. Replies and peers' requests travel the other way: ReplyHandler
 * and RequestHost put closures on one locked queue and emit an event, and the next command runs
 * the queue before its own work. Attach has to run before any of this works, as it registers the
 * commands and the responder.
 */
#include "tests/ui/people/rig/PeerChat.h"

#include "core/live/BaseCollection.h"
#include "core/crypto/Base64.h"
#include "core/live/RefCounted.h"
#include "core/settings/ClientIdentity.h"
#include "core/xml/XmlDocument.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/ImportFilesCmd.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "netcore/peers/IClientMessageEventHandler.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "netcore/VadroNetCore.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegEncoder.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "tests/support/PeerChatModule.h"
#include "tests/support/PeerClient.h"
#include "tests/support/QuietPeerRequestHost.h"
#include "tests/ui/people/ChatTestSupport.h"
#include "ui/people/ChatLog.h"
#include "ui/people/ChatSession.h"
#include "ui/people/ChatShare.h"
#include "ui/people/HistoryRecorder.h"

#include <optional>
#include <utility>

namespace tulk::test {

namespace {

using PeerMessage = MixinRefCountedImpl<ccm::message>;
// Handed to the core with each outgoing chat request, typing notices included.
constexpr int kChatTimeoutSeconds = 60;
// Fixed identifiers for the made-up invitation and the diary album, so that repeated commands
// refer to the same content and the same album.
const std::string kInvitedContent = "C0E70000000000000000000000000001";
const std::string kInvitedAlbum = "A1B00000000000000000000000000001";
const std::string kDiary = "D1A00000000000000000000000000001";

// A 96 by 96 picture as JPEG bytes; empty when it could not be made.
std::vector<std::uint8_t> InvitePicture()
{
    // A picture that cannot be created and one that cannot be encoded both end as a null buffer,
    // so the single test below covers both. The bytes are copied into the vector because the
    // encoder's buffer is freed on return.
    Bitmap32 picture;
    std::size_t size = 0;
    const MallocBytes jpeg = picture.Create(96, 96) ? CLiveJpegEncoder().Encode(picture, size) : MallocBytes();
    if (!jpeg)
        return {};
    const auto* const bytes = static_cast<const std::uint8_t*>(jpeg.get());
    return {bytes, bytes + size};
}

// Decides which requests the chat responder takes over. A message without a request part is not
// chat, and one that carries a text, an invitation or a typing notice is.
bool IsChat(const ccm::message& request)
{
    return request.request && (request.request->Get<ccm::SendChatMessage>() ||
                               request.request->Get<ccm::SendChatInvite>() ||
                               request.request->Get<ccm::NotifyPendingChatMessage>());
}

} // namespace

// One conversation: the session, and what it asks of the program done as
// the chat window does it, with the client's core.
class PeerChat::Conversation : public IChatSessionHost, public IChatView {
public:
    // The session gets this object twice, as its host and as its view. It is the last member, so
    // the owner and the peer's id are already set if the session calls back while it is being
    // built. Start waits for the constructor body, when the whole object exists.
    Conversation(PeerChat& owner, const std::string& peerId)
        : m_owner(owner), m_peerId(peerId), m_session(peerId, *this, *this, owner.m_settings, owner.m_client.Clock())
    {
        m_session.Start();
    }

    CChatSession& Session() { return m_session; }

    // IChatSessionHost
    bool IsSignedIn() override { return true; }
    // The name comes from the first four characters of the id: a peer "C0DE0000..." is called
    // "peer C0DE". No contact record is looked up.
    std::optional<ChatContact> Contact() override { return ChatContact {"peer " + m_peerId.substr(0, 4), "0001"}; }
    // Asks for a reply, so the outcome returns to the session through OnSendResult.
    void SendChatText(const std::string& text) override
    {
        auto request = std::make_unique<ccm::request>();
        request->Add<ccm::SendChatMessage>().Message = text;
        Send(std::move(request), true);
    }
    // Goes out without a reply handler: a typing notice causes no "chatreply" event and no
    // OnSendResult, whether or not it arrives.
    void SendTypingNotice() override
    {
        auto request = std::make_unique<ccm::request>();
        request->Add<ccm::NotifyPendingChatMessage>();
        Send(std::move(request), false);
    }
    void SendChatInvite(const ccm::SendChatInvite& invite) override
    {
        auto request = std::make_unique<ccm::request>();
        request->Set(std::make_unique<ccm::SendChatInvite>(invite));
        Send(std::move(request), true);
    }
    void ShowMessage(unsigned) override {}
    void BrowseToAlbum(const std::string&) override {}
    void BrowseToFile(const std::string&, const std::string&) override {}
    void OpenWebAddress(const std::string&) override {}
    // Cuts at the last dot, so "Trip.jpg" becomes "Trip" and "a.b.jpg" becomes "a.b". Without a
    // dot, rfind gives npos and the name stays whole.
    std::string DisplayFileName(const std::string& name) override { return name.substr(0, name.rfind('.')); }
    bool IsForeground() override { return true; }
    void PlayChatSound() override {}
    // Decodes at once and calls done before returning, so the caller must be ready for its
    // callback within this call.
    void DecodeInvitePicture(std::string jpeg, std::uint64_t maxPixels,
                             std::function<void(std::shared_ptr<const Bitmap32>)> done) override
    {
        done(DecodeChatPicture(jpeg, maxPixels));
    }

    // IChatView
    void HistoryCleared() override {}
    void RunAppended(const ChatRun&) override {}
    void StatusTextChanged() override {}
    void ContactRefreshed() override {}

private:
    void Send(std::unique_ptr<ccm::request> request, bool withReply);

    PeerChat& m_owner;
    const std::string m_peerId;
    CChatSession m_session;
};

// The outcome of one sent line, handed to the conversation as a copy.
class PeerChat::ReplyHandler : public IClientMessageEventHandler {
public:
    // Keeps the peer's id and not a Conversation, which is looked up, or made, only when the
    // queued result runs.
    ReplyHandler(PeerChat& owner, std::string peerId) : m_owner(owner), m_peerId(std::move(peerId)) {}

    // The response is turned into XML text here, as the queued work runs later and must not depend
    // on the reply object. A reply without a response part leaves the text unset, and the session
    // then gets code 0 with a null response.
    void OnReply(const std::string&, PeerMessage*, PeerMessage* reply, SignatureStatus) override
    {
        std::optional<std::string> xml;
        if (reply != nullptr && reply->response) {
            xml.emplace();
            SaveXmlToString(*reply->response, *xml);
        }
        Answered(0, std::move(xml));
    }
    // Only reports the relay as an event; the session hears nothing, since this is not the outcome
    // of the request.
    void OnRelayedToServer(const std::string& peerId, PeerMessage*) override
    {
        m_owner.m_client.Emit("relayed " + peerId);
    }
    void OnFailure(const std::string&, PeerMessage*, VNCResult code) override { Answered(code, std::nullopt); }

private:
    // Common end of success (code 0) and failure (the core's code). The queued closure holds its
    // own copy of the peer's id and a reference to the PeerChat, not this handler, so it can run
    // after the handler is gone.
    void Answered(int code, std::optional<std::string> xml)
    {
        PeerChat& owner = m_owner;
        const std::string peer = m_peerId;
        // The response is rebuilt inside the closure and lives just for the OnSendResult call, so
        // the session must not keep the pointer.
        m_owner.Post([&owner, peer, code, xml = std::move(xml)] {
            ccm::response response;
            if (xml)
                LoadXmlFromString(*xml, response);
            owner.With(peer).Session().OnSendResult(code, xml ? &response : nullptr);
        });
        // Emitted after the work is queued: a driver that waits for this event and then sends a
        // command finds the result already applied by that command.
        m_owner.m_client.Emit("chatreply " + m_peerId);
    }

    PeerChat& m_owner;
    const std::string m_peerId;
};

// The one way out for texts, invitations and typing notices. The message takes ownership of the
// request, and withReply alone decides whether the core is given a handler to report to.
void PeerChat::Conversation::Send(std::unique_ptr<ccm::request> request, bool withReply)
{
    auto message = RefPtr<PeerMessage>::Adopt(new RefCountImpl<PeerMessage>);
    message->request = std::move(request);
    const auto handler = MakeRefCounted<ReplyHandler>(m_owner, m_peerId);
    (void)m_owner.m_client.Core().SendClientMessage(m_peerId, message.get(), false, kChatTimeoutSeconds, true,
                                                    withReply ? handler.get() : nullptr);
}

// The chat window's side of the program: what the dispatcher shows goes
// into the conversation with the sender.
class PeerChat::RequestHost : public QuietPeerRequestHost {
public:
    // Built on the stack for a single request, so nothing that is queued may refer to it.
    RequestHost(PeerChat& chat, std::string own) : QuietPeerRequestHost(std::move(own)), m_chat(chat) {}

    void ShowChatMessage(const std::string& peer, const std::string& text) override
    {
        // The text is captured by value because the closure outlives the dispatcher's call. The
        // true marks the line as the peer's; the invitations this member sends are shown with
        // false.
        Show(peer, "chatshown ", [text](CChatSession& session) { session.ShowMessage(text, true); });
    }
    void ShowChatInvite(const std::string& peer, const ccm::SendChatInvite& invite) override
    {
        const ccm::SendChatInvite copy = invite;
        Show(peer, "chatshown ", [copy](CChatSession& session) { (void)session.ShowInvite(copy, true); });
    }
    // Reported under its own event name, so a driver can tell a typing notice from a line that was
    // shown.
    void ShowChatWriting(const std::string& peer) override
    {
        Show(peer, "chatwriting ", [](CChatSession& session) { session.PeerTyping(); });
    }

private:
    // Queues the action first and emits the event second, in the same order as a reply, so the
    // command after the event sees the change. The conversation is looked up when the action runs,
    // which keeps With on the main thread.
    void Show(const std::string& peer, const char* event, std::function<void(CChatSession&)> action)
    {
        // Copied out of the member so that the closure captures the PeerChat and not this
        // short-lived host.
        PeerChat& chat = m_chat;
        chat.Post([&chat, peer, action = std::move(action)] { action(chat.With(peer).Session()); });
        chat.m_client.Emit(event + peer);
    }

    PeerChat& m_chat;
};

// The settings are registered before any conversation exists, since each session is given this
// store when it is made. "OnlineStatus" starts as "0001" and is what the presence command changes
// later.
PeerChat::PeerChat(PeerClient& client, const std::string& userName)
    : m_client(client), m_contacts(CSelfManagedCollection::Create("Contacts"))
{
    m_settings.RegisterDWORD("ChatTimestamp", "Application", 0, false);
    m_settings.RegisterDWORD("ShowAdultContent", "Images", 0, false);
    m_settings.RegisterString("ScreenName", "Profile", "", false);
    m_settings.RegisterString("Username", "Profile", userName, false);
    m_settings.RegisterString("OnlineStatus", "Profile", "0001", false);
}

// Takes back the pointers that Attach published, before the settings and the collection they point
// to are destroyed. The contact collection is cleared only if it is still this one, so a
// collection installed later by someone else stays in place.
PeerChat::~PeerChat()
{
    GetPeerAccessPolicy().SetUserSettings(nullptr);
    if (ContactCollection.load() == m_contacts.get())
        ContactCollection.store(nullptr);
}

// Publishes the collection and the settings first, so that they are in place when the first
// command or peer request comes in.
void PeerChat::Attach()
{
    ContactCollection.store(m_contacts.get());
    GetPeerAccessPolicy().SetUserSettings(&m_settings);
    // Wraps a member function as a command that first runs the queued work. That is why
    // "transcript" shows a line that arrived just before it. The wrapper holds a plain this
    // pointer, so the PeerChat must live as long as the commands can be called.
    const auto command = [this](std::string (PeerChat::*run)(const std::vector<std::string>&)) {
        return [this, run](const std::vector<std::string>& args) {
            RunPosted();
            return (this->*run)(args);
        };
    };
    m_client.AddCommand("chat", command(&PeerChat::Chat));
    m_client.AddCommand("typing", command(&PeerChat::Typing));
    m_client.AddCommand("transcript", command(&PeerChat::Transcript));
    m_client.AddCommand("chatstatus", command(&PeerChat::Status));
    m_client.AddCommand("block", command(&PeerChat::Block));
    m_client.AddCommand("chatlog", command(&PeerChat::SaveLog));
    m_client.AddCommand("invite", command(&PeerChat::Invite));
    m_client.AddCommand("presence", command(&PeerChat::Presence));
    m_client.AddCommand("viewed", command(&PeerChat::Viewed));
    m_client.AddCommand("sendfile", command(&PeerChat::SendFile));
    // The responder set earlier is kept and still gets the requests that are not chat. If there
    // was none, such a request is answered with false.
    PeerClient::Responder others = m_client.GetResponder();
    m_client.SetResponder([this, others](const std::string& peerId, ccm::message& request, ccm::message& reply) {
        if (!IsChat(request))
            return others && others(peerId, request, reply);
        // Read for each request and not once in Attach, so the host gets the identifier the core
        // has at that moment.
        std::string own;
        (void)m_client.Core().GetRequiredProperty("ClientGUID", own, false);
        RequestHost host(*this, own);
        // The rig's messages are signed with the keys the server hands out.
        DispatchPeerRequest(host, peerId.c_str(), &request, &reply, 0);
        return true;
    });
}

// May be called from several threads; the lock covers just the push.
void PeerChat::Post(std::function<void()> work)
{
    const std::lock_guard lock(m_postedMutex);
    m_posted.push_back(std::move(work));
}

// The queue is swapped out under the lock and run after the lock is released. Work that itself
// leads to a Post therefore does not deadlock, and what it adds waits for the following command.
// Items run in the order they were posted.
void PeerChat::RunPosted()
{
    std::deque<std::function<void()>> posted;
    {
        const std::lock_guard lock(m_postedMutex);
        posted.swap(m_posted);
    }
    for (const auto& work : posted)
        work();
}

PeerChat::Conversation& PeerChat::With(const std::string& peerId)
{
    // The lookup inserts an empty pointer for a new peer, which is filled right after.
    // Conversations are held by pointer and not removed while the PeerChat lives, so returned
    // references stay valid as the map grows.
    std::unique_ptr<Conversation>& conversation = m_conversations[peerId];
    if (!conversation)
        conversation = std::make_unique<Conversation>(*this, peerId);
    return *conversation;
}

std::string PeerChat::Chat(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return "error usage";
    // Joins the words with single spaces: "chat P hi there" sends "hi there". Longer runs of
    // spaces in the command are not restored.
    std::string text;
    for (std::size_t i = 1; i < args.size(); ++i)
        text += (i > 1 ? " " : "") + args[i];
    return With(args[0]).Session().Send(text) ? "ok" : "error not sent";
}

std::string PeerChat::Typing(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return "error usage";
    // A count of zero or less presses no key. For "typing P 3" the session is told of three
    // presses and decides itself when to ask for a notice.
    for (int key = std::stoi(args[1]); key > 0; --key)
        With(args[0]).Session().KeyPressed();
    return "ok";
}

std::string PeerChat::Transcript(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return "error usage";
    return "ok " + PeerClient::Escape(With(args[0]).Session().LogText());
}

std::string PeerChat::Status(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return "error usage";
    CChatSession& session = With(args[0]).Session();
    // Ticks before reading, as the session has no timer here to clear a notice that is due.
    session.Tick();
    return "ok " + PeerClient::Escape(session.StatusText());
}

std::string PeerChat::Block(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return "error usage";
    return DB_AddBlockedContact(args[0], "blocked") == 1 ? "ok" : "error not blocked";
}

std::string PeerChat::SaveLog(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return "error usage";
    return AppendChatLog(args[1], With(args[0]).Session().LogText()) ? "ok" : "error not written";
}

std::string PeerChat::Invite(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return "error usage";
    const std::vector<std::uint8_t> jpeg = InvitePicture();
    ccm::SendChatInvite invite;
    if (jpeg.empty() || !Base64EncodeToString(jpeg.data(), jpeg.size(), invite.ContentData))
        return "error picture";
    invite.ContentType = args[1];
    invite.ContentName = "Trip.jpg";
    invite.ContentGUID = kInvitedContent;
    invite.ContentRating = args[2];
    // An invitation to an album ("0009") names no container; with another type the content is a
    // file, which also needs the album it lies in.
    if (invite.ContentType != "0009")
        invite.ContentContainerGUID = kInvitedAlbum;
    // One session both sends the invitation and records it, with false marking it as this member's
    // own.
    CChatSession& session = With(args[0]).Session();
    session.SendInvite(invite);
    (void)session.ShowInvite(invite, false);
    return "ok";
}

std::string PeerChat::Presence(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return "error usage";
    m_settings.SetString("OnlineStatus", args[0], true);
    return "ok";
}

std::string PeerChat::Viewed(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return "error usage";
    RecordAlbumViewHistory(args[0], args[1]);
    return "ok";
}

std::string PeerChat::SendFile(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return "error usage";
    // The albums the member makes are his: the session's identity.
    std::string own;
    (void)m_client.Core().GetRequiredProperty("ClientGUID", own, false);
    // The store lives across commands, so a second "sendfile" finds these registered and skips
    // them.
    if (!m_settings.IsRegistered("LocalClientGUID")) {
        m_settings.RegisterString("LocalClientGUID", "Network", own, false);
        m_settings.RegisterString("MachineGUID", "Network", std::string(32, '0'), false);
    }
    // The store is set before the database calls below are made.
    SetUserSettingsStore(&m_settings);
    CT_AlbumInfo diary;
    diary.AlbumGUID.SetValue(kDiary);
    diary.AlbumName.SetValue("Diary");
    diary.AlbumTypeFlag.SetValue("0003");
    diary.AlbumIsLocal.Set(true);
    diary.AlbumUserGUID.SetValue(own);
    std::vector<ImportedFile> files;
    files.push_back({"/pictures/diary/page.jpg", std::make_unique<CT_FileInfo>()});
    files.back().record->Name.SetValue("page.jpg");
    files.back().record->Type.SetValue(".jpg");
    files.back().record->Size.SetValue(200000);
    files.back().record->ContentTypeFlag.SetValue("0001");
    CT_AlbumInfo known;
    // The album's description is passed only if the album is not found. The first call therefore
    // creates the diary, and later ones pass null and add one more picture to it.
    const bool made = DB_FindAlbumByGuid(kDiary, &known);
    const auto imported = DB_ImportFilesToAlbum(kDiary, files, made ? nullptr : &diary, kAlbumRootGuid);
    // One file went in, so exactly one identifier that is not empty has to come back; anything
    // else counts as a failed import.
    if (!imported || imported->size() != 1 || imported->front().empty())
        return "error import";
    const std::string& file = imported->front();

    // The conversation supplies the display name that the share is made with, so it is needed
    // before the invitation exists.
    CChatSession& session = With(args[0]).Session();
    const std::string shared = CChatShare(args[0]).ShareFile(file, kDiary, session.DisplayName(), m_settings);
    ccm::SendChatInvite invite;
    // The invitation is built only once the share has an album identifier, and a failure of either
    // step sends nothing.
    if (shared.empty() || !CChatShare::MakeFileInvite(file, shared, InvitePicture(), invite))
        return "error not shared";
    session.SendInvite(invite);
    (void)session.ShowInvite(invite, false);
    // Returns the album made for sharing, the diary and the file, in that order, so a driver can
    // ask for the file through either album.
    return "ok " + shared + " " + kDiary + " " + file;
}

// Ownership goes to the caller as an untyped pointer. It has to be held while the client can still
// call the commands or the responder, because both point back to the chat object.
std::shared_ptr<void> AttachPeerChat(PeerClient& client, const std::string& userName)
{
    auto chat = std::make_shared<PeerChat>(client, userName);
    chat->Attach();
    return chat;
}

} // namespace tulk::test
