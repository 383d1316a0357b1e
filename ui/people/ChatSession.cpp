/*
 * Keeps one conversation's history as a list of runs and tells the view of each run as it is
 * appended. Messages, reply errors and invitations share one order of arrival: an invitation takes
 * a number and waits for the host to decode its picture, and whatever comes later queues behind
 * it. Runs are keyed by their offset in the history, and the same key leads from a clicked link or
 * picture to its target. Start comes first, because the contact's name and the sign-in state are
 * empty until RefreshContact has read them.
 */
#include "ui/people/ChatSession.h"

#include "core/crypto/Base64.h"
#include "core/settings/LiveOption.h"
#include "core/text/ChatStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/people/BlockedContacts.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/JpegDecoder.h"
#include "protocol/Acknowledgement.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/PeerErrors.h"
#include "ui/people/ChatLog.h"
#include "ui/people/ChatTokenizer.h"

#include <utility>

namespace {

constexpr const char* kOffline = "0000";
constexpr const char* kUnavailable = "0004";

std::string Formatted(unsigned id, const std::string& name)
{
    std::string text;
    (void)LoadFormatString(text, id, name.c_str());
    return text;
}

std::uint32_t Dword(CLiveOption& settings, const char* name)
{
    std::uint32_t value = 0;
    (void)settings.GetDWORD(name, value);
    return value;
}

// A type without a header line gives 0. ShowInvite then leaves the header empty and AppendText
// drops it, so the picture and the link still appear.
unsigned InviteHeader(const std::string& type, bool incoming)
{
    if (type == "0009")
        return incoming ? IDS_CHAT_INVITES_ALBUM : IDS_CHAT_INVITED_ALBUM;
    if (type == "0001")
        return incoming ? IDS_CHAT_INVITES_FILE : IDS_CHAT_INVITED_FILE;
    if (type == "0002")
        return incoming ? IDS_CHAT_INVITES_AUDIO : IDS_CHAT_INVITED_AUDIO;
    if (type == "0003")
        return incoming ? IDS_CHAT_INVITES_VIDEO : IDS_CHAT_INVITED_VIDEO;
    return 0;
}

// The invitation's picture as JPEG bytes, taken only when its text and the
// frame size its header gives are those of a thumbnail: the text comes from
// a peer. Nothing is decoded here.
bool InvitePictureBytes(const std::string& data, std::string& jpeg)
{
    // The length is tested before anything is allocated for the peer's text. The longest one
    // accepted, 262144 characters, stands for at most 196608 bytes of JPEG.
    if (data.empty() || data.size() > CChatSession::kMaxInviteData)
        return false;
    const std::size_t capacity = Base64DecodedLength(data);
    if (capacity == 0)
        return false;
    jpeg.resize(capacity);
    std::size_t length = 0;
    if (!Base64Decode(length, data, reinterpret_cast<std::uint8_t*>(jpeg.data()), capacity))
        return false;
    // The buffer was sized by the estimate; it is cut to the bytes really written because its size
    // is handed on as the length of the JPEG.
    jpeg.resize(length);
    int width = 0;
    int height = 0;
    return ReadJpegFrameSize(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), width, height) &&
           width <= CChatSession::kMaxInviteSide && height <= CChatSession::kMaxInviteSide;
}

} // namespace

// The timestamp setting is read once here. Afterwards only ToggleTimestamp changes this
// conversation's flag.
CChatSession::CChatSession(std::string contactGuid, IChatSessionHost& host, IChatView& view, CLiveOption& settings,
                           Clock& clock)
    : m_contactGuid(std::move(contactGuid)), m_host(host), m_view(view), m_settings(settings), m_clock(clock),
      m_timestamp(Dword(settings, "ChatTimestamp") != 0)
{
}

CChatSession::~CChatSession() = default;

void CChatSession::Start()
{
    m_view.HistoryCleared();
    AppendText(LoadStringResource(IDS_CHAT_PLACEHOLDER).value_or(""), ChatStyle::Placeholder);
    RefreshContact();
}

std::string CChatSession::Title() const
{
    return m_displayName + LoadStringResource(IDS_CHAT_TITLE).value_or("");
}

bool CChatSession::ContactOnline() const
{
    return m_contact && m_contact->status != kOffline;
}

bool CChatSession::ContactUnavailable() const
{
    return m_contact && m_contact->status == kUnavailable;
}

// Works from the state of the last RefreshContact, whereas Send asks the host again. With no
// contact record the status test is false, so the sign-in alone decides.
bool CChatSession::InputEnabled() const
{
    return m_signedIn && !ContactUnavailable();
}

void CChatSession::RefreshContact()
{
    m_contact = m_host.Contact();
    m_signedIn = m_host.IsSignedIn();
    m_displayName = m_contact ? m_contact->displayName : LoadStringResource(IDS_UNKNOWN_CONTACT).value_or("");
    if (m_contact) {
        const std::string& status = m_contact->status;
        // Zero stands for a status that has no banner, and it empties the banner left by an
        // earlier status.
        unsigned banner = 0;
        if (status == "0002")
            banner = IDS_CHAT_AWAY;
        else if (status == "0003")
            banner = IDS_CHAT_BUSY;
        else if (status == kUnavailable)
            banner = IDS_CHAT_UNAVAILABLE;
        else if (status == kOffline)
            banner = IDS_CHAT_OFFLINE;
        m_banner = banner != 0 ? Formatted(banner, m_displayName) : std::string();
        if (status == kUnavailable)
            m_shareButtonsOff = true;
    }
    m_view.ContactRefreshed();
}

std::string CChatSession::OwnName()
{
    std::string name;
    if (m_settings.GetStdString("ScreenName", name) == 0 || name.empty())
        (void)m_settings.GetStdString("Username", name);
    return name;
}

// Runs before each entry is appended, but acts only for the first. It must come before the entry's
// own runs, which would otherwise be wiped with the placeholder. The length goes back to 0
// together with the runs and targets, so that the keys start again from an empty history.
void CChatSession::ClearPlaceholder()
{
    if (!m_placeholder)
        return;
    m_placeholder = false;
    m_runs.clear();
    m_targets.clear();
    m_length = 0;
    m_view.HistoryCleared();
}

void CChatSession::AppendText(const std::string& text, ChatStyle style)
{
    // An empty run would add no length and so share its key with the run after it.
    if (text.empty())
        return;
    ChatRun run;
    run.kind = ChatRun::Kind::Text;
    run.style = style;
    run.text = text;
    // The key is the history's length in bytes before this run: two bytes of text added at length
    // 10 get key 10, and the next run gets 12.
    run.key = m_length;
    m_length += static_cast<int>(text.size());
    m_runs.push_back(run);
    m_view.RunAppended(m_runs.back());
}

void CChatSession::AppendLink(const std::string& text, const ChatLinkTarget& target)
{
    ChatRun run;
    run.kind = ChatRun::Kind::Link;
    run.text = text;
    run.key = m_length;
    m_length += static_cast<int>(text.size());
    // The target is entered before the view is told, so the view can already look up the key while
    // it handles the new run.
    m_targets[run.key] = target;
    m_runs.push_back(run);
    m_view.RunAppended(m_runs.back());
}

int CChatSession::AppendPicture(int bitmap, std::shared_ptr<const Bitmap32> picture)
{
    ChatRun run;
    run.kind = ChatRun::Kind::Picture;
    run.bitmap = bitmap;
    run.picture = std::move(picture);
    run.key = m_length;
    // Counting one for a picture gives the next run a different key. The key is returned so that
    // AppendInvite can attach a target; emoticons have none.
    m_length += 1;
    m_runs.push_back(run);
    m_view.RunAppended(m_runs.back());
    return m_runs.back().key;
}

void CChatSession::AppendBody(const std::string& body)
{
    for (const ChatToken& token : TokenizeChatBody(body)) {
        switch (token.kind) {
        case ChatToken::Kind::Text:
            AppendText(token.text, ChatStyle::Body);
            break;
        case ChatToken::Kind::Link:
            // The link's own text serves as its address, and is passed through ChatLinkAddress
            // only when the link is activated.
            AppendLink(token.text, {ChatLinkTarget::Web, {}, {}, token.text});
            break;
        case ChatToken::Kind::Emoticon:
            (void)AppendPicture(token.bitmap, nullptr);
            break;
        }
    }
}

void CChatSession::SetStatusText(std::string text)
{
    // Unchanged text is not announced, so the repeated clearing by Tick does not disturb the view.
    if (text == m_statusText)
        return;
    m_statusText = std::move(text);
    m_view.StatusTextChanged();
}

bool CChatSession::Send(const std::string& text)
{
    if (!m_host.IsSignedIn()) {
        m_host.ShowMessage(IDS_MUST_BE_ONLINE);
        return false;
    }
    // The text is shown without waiting for delivery; a failure arrives later through OnSendResult
    // as a line of its own. Resetting the typing flag lets the next key send a new notice.
    ShowMessage(text, false);
    m_host.SendChatText(text);
    m_typingSent = false;
    return true;
}

void CChatSession::KeyPressed()
{
    if (m_typingSent)
        return;
    m_host.SendTypingNotice();
    m_typingSent = true;
}

void CChatSession::ShowMessage(const std::string& text, bool incoming)
{
    SetStatusText({});
    if (incoming && !m_host.IsForeground())
        m_host.PlayChatSound();
    const std::string name = incoming ? m_displayName : OwnName();
    std::string header;
    // The header is built on arrival, so a message held behind an undecoded picture keeps the time
    // and the name it came with.
    if (m_timestamp)
        (void)LoadFormatString(header, IDS_CHAT_SAYS_AT, FormatNowShort().c_str(), name.c_str());
    else
        header = Formatted(IDS_CHAT_SAYS, name);
    // The texts are captured by value because the closure may run long after this call returns. It
    // is stored only in m_waiting, which goes with the session.
    ShowInOrder([this, header, body = "   " + text + "\r\n\r\n"] {
        ClearPlaceholder();
        AppendText(header, ChatStyle::Header);
        AppendBody(body);
    });
}

void CChatSession::PeerTyping()
{
    SetStatusText(m_displayName + " is writing a message.");
    // Another notice replaces the deadline, so the period counts from the latest one.
    m_typingClear = m_clock.Deadline(kTypingShown);
}

void CChatSession::Tick()
{
    if (!m_typingClear || m_clock.Now() < *m_typingClear)
        return;
    // Like a window timer that is never killed: it clears the pane again
    // every period.
    while (*m_typingClear <= m_clock.Now())
        *m_typingClear += kTypingShown;
    SetStatusText({});
}

// Only sends; the invitation enters the member's own history through ShowInvite.
void CChatSession::SendInvite(const ccm::SendChatInvite& invite)
{
    m_host.SendChatInvite(invite);
    m_typingSent = false;
}

bool CChatSession::ShowInvite(const ccm::SendChatInvite& invite, bool incoming)
{
    SetStatusText({});
    if (incoming && !m_host.IsForeground())
        m_host.PlayChatSound();
    std::string jpeg;
    // Leaving here, before a number is taken, means that a refused picture cannot hold up later
    // entries.
    if (!InvitePictureBytes(invite.ContentData, jpeg))
        return false;
    InviteEntry entry;
    // Only incoming invitations can be refused: rating "9999" is, unless ShowAdultContent is
    // exactly 1. The picture is decoded even then, and the refusal line appears only if that
    // succeeds.
    entry.refused = incoming && invite.ContentRating == "9999" && Dword(m_settings, "ShowAdultContent") != 1;
    const unsigned header = entry.refused ? IDS_CHAT_ADULT_REFUSED : InviteHeader(invite.ContentType, incoming);
    if (header != 0)
        entry.header = Formatted(header, m_displayName);
    if (!entry.refused) {
        entry.target = {invite.ContentType == "0009" ? ChatLinkTarget::Album : ChatLinkTarget::File,
                        invite.ContentGUID, invite.ContentContainerGUID.value_or(""), {}};
        entry.linkText = m_host.DisplayFileName(invite.ContentName);
    }
    // Its place in the history is taken now; the lines after it wait.
    const std::uint64_t number = m_nextEntry++;
    // The entry must be in the map before the decode is requested, since an answer that finds no
    // entry is ignored.
    m_waiting.emplace(number, WaitingEntry{});
    m_host.DecodeInvitePicture(std::move(jpeg), kMaxInvitePixels,
                               [this, alive = std::weak_ptr<const int>(m_alive), number,
                                entry = std::move(entry)](std::shared_ptr<const Bitmap32> picture) {
                                   if (!alive.expired())
                                       InvitePictureDecoded(number, entry, std::move(picture));
                               });
    return true;
}

// With nothing waiting the entry is shown at once and uses no number. Otherwise it is queued as
// ready: if invitation 0 is still decoding, a message becomes entry 1 and appears right after 0 is
// settled.
void CChatSession::ShowInOrder(std::function<void()> show)
{
    if (m_waiting.empty()) {
        show();
        return;
    }
    m_waiting.emplace(m_nextEntry++, WaitingEntry{std::move(show), true});
}

void CChatSession::InvitePictureDecoded(std::uint64_t entry, const InviteEntry& invite,
                                        std::shared_ptr<const Bitmap32> picture)
{
    // An unknown number or a second answer for the same entry changes nothing.
    const auto waiting = m_waiting.find(entry);
    if (waiting == m_waiting.end() || waiting->second.ready)
        return;
    waiting->second.ready = true;
    // One that does not decode is not shown at all.
    if (picture && !picture->IsEmpty())
        waiting->second.show = [this, invite, picture = std::move(picture)] { AppendInvite(invite, picture); };
    ShowReadyEntries();
}

// Stops at the first entry that is not ready, even when later ones are: with 3 undecoded and 4
// ready, neither is shown. Each closure is moved out and its entry erased before it runs, so the
// map no longer holds it while the view is called. An empty closure, left by a failed decode, is
// just removed.
void CChatSession::ShowReadyEntries()
{
    while (!m_waiting.empty() && m_waiting.begin()->second.ready) {
        const std::function<void()> show = std::move(m_waiting.begin()->second.show);
        m_waiting.erase(m_waiting.begin());
        if (show)
            show();
    }
}

void CChatSession::AppendInvite(const InviteEntry& invite, std::shared_ptr<const Bitmap32> picture)
{
    ClearPlaceholder();
    AppendText(invite.header, ChatStyle::Header);
    if (!invite.refused) {
        AppendText("   ", ChatStyle::Body);
        // AppendPicture has to run first to yield the key, so this target is entered after the
        // view heard of the picture.
        m_targets[AppendPicture(0, std::move(picture))] = invite.target;
        AppendText("\n", ChatStyle::Body);
        AppendText("   ", ChatStyle::Body);
        AppendLink(invite.linkText, invite.target);
    }
    AppendText("\n\n", ChatStyle::Body);
}

void CChatSession::OnSendResult(int code, const ccm::response* response)
{
    if (code != 0)
        return;
    unsigned line = 0;
    const ccm::ACK* ack = response != nullptr ? response->Get<ccm::ACK>() : nullptr;
    // The null test comes first because the last branch reads the response. Only the first error
    // of an ACK is looked at. A reply of one of the three expected kinds leaves the line at 0 and
    // shows nothing.
    if (response == nullptr)
        line = IDS_CHAT_CONNECT_ERROR;
    else if (ack != nullptr && !ack->Errors.empty() && ack->Errors.front()->ErrorCode == kPeerErrorRefused)
        line = IDS_CHAT_NOT_ACCEPTING;
    else if (response->Get<ccm::SendChatMessageResponse>() == nullptr &&
             response->Get<ccm::SendChatInviteResponse>() == nullptr &&
             response->Get<ccm::MessageRelayedResponse>() == nullptr)
        line = IDS_CHAT_CONNECT_ERROR;
    if (line == 0)
        return;
    ShowInOrder([this, text = Formatted(line, m_displayName)] {
        ClearPlaceholder();
        AppendText(text, ChatStyle::Body);
    });
}

// The online test covers web links too, so no target opens while the contact is offline. A key
// without a target does nothing.
void CChatSession::ActivateLinkTarget(int key)
{
    // Asked now: the contact may have left since the last refresh.
    const std::optional<ChatContact> contact = m_host.Contact();
    if (!contact || contact->status == kOffline) {
        m_host.ShowMessage(IDS_CONTACT_NOT_ONLINE);
        return;
    }
    const auto found = m_targets.find(key);
    if (found == m_targets.end())
        return;
    const ChatLinkTarget& target = found->second;
    switch (target.kind) {
    case ChatLinkTarget::Album:
        m_host.BrowseToAlbum(target.guid);
        break;
    case ChatLinkTarget::File:
        m_host.BrowseToFile(target.guid, target.containerGuid);
        break;
    case ChatLinkTarget::Web:
        if (const std::optional<std::string> address = ChatLinkAddress(target.url))
            m_host.OpenWebAddress(*address);
        break;
    }
}

void CChatSession::ToggleTimestamp()
{
    // Flips the stored setting, not this conversation's flag. If another conversation has already
    // stored 1 while this flag is false, the call stores 0 and the flag stays false. Headers
    // already shown keep their form.
    m_timestamp = Dword(m_settings, "ChatTimestamp") == 0;
    m_settings.SetDWORD("ChatTimestamp", m_timestamp ? 1 : 0, false);
}

void CChatSession::AddToIgnoredList()
{
    // Without a contact record nothing is added, as the display name is then only the text for an
    // unknown contact.
    if (m_contact && DB_IsBlockedContact(m_contactGuid) == 0)
        (void)DB_AddBlockedContact(m_contactGuid, m_displayName);
}

// Runs are joined without separators because the entries carry their own line breaks: CR LF after
// messages, a lone LF in invitations. Offsets in this text differ from the run keys once a picture
// occurs, which counts one there but nine characters here.
std::string CChatSession::LogText() const
{
    std::string text;
    for (const ChatRun& run : m_runs)
        text += run.kind == ChatRun::Kind::Picture ? std::string(kChatLogPicture) : run.text;
    return text;
}
