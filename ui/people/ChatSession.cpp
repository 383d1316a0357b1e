#include "ui/people/ChatSession.h"

#include "core/crypto/Base64.h"
#include "core/settings/LiveOption.h"
#include "core/text/ChatStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/people/BlockedContacts.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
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

// The invitation's picture, decoded only when its text and its size are
// those of a thumbnail: the text comes from a peer.
std::shared_ptr<const Bitmap32> DecodeInvitePicture(const std::string& data)
{
    if (data.empty() || data.size() > CChatSession::kMaxInviteData)
        return nullptr;
    const std::size_t capacity = Base64DecodedLength(data);
    if (capacity == 0)
        return nullptr;
    const auto bytes = std::make_unique<std::uint8_t[]>(capacity);
    std::size_t length = 0;
    if (!Base64Decode(length, data, bytes.get(), capacity))
        return nullptr;
    int width = 0;
    int height = 0;
    if (!ReadJpegFrameSize(bytes.get(), length, width, height) || width > CChatSession::kMaxInviteSide ||
        height > CChatSession::kMaxInviteSide)
        return nullptr;
    // The decoder checks the size it decodes too.
    constexpr std::uint64_t kMaxInvitePixels = std::uint64_t{CChatSession::kMaxInviteSide} * CChatSession::kMaxInviteSide;
    auto picture = std::make_shared<Bitmap32>();
    if (!DecodeJpegToBitmap(bytes.get(), static_cast<int>(length), *picture, kMaxInvitePixels) || picture->IsEmpty())
        return nullptr;
    return picture;
}

} // namespace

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
    if (text.empty())
        return;
    ChatRun run;
    run.kind = ChatRun::Kind::Text;
    run.style = style;
    run.text = text;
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
    ClearPlaceholder();
    const std::string name = incoming ? m_displayName : OwnName();
    std::string header;
    if (m_timestamp)
        (void)LoadFormatString(header, IDS_CHAT_SAYS_AT, FormatNowShort().c_str(), name.c_str());
    else
        header = Formatted(IDS_CHAT_SAYS, name);
    AppendText(header, ChatStyle::Header);
    AppendBody("   " + text + "\r\n\r\n");
}

void CChatSession::PeerTyping()
{
    SetStatusText(m_displayName + " is writing a message.");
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
    std::shared_ptr<const Bitmap32> picture = DecodeInvitePicture(invite.ContentData);
    if (!picture)
        return false;
    ClearPlaceholder();
    const bool refused = incoming && invite.ContentRating == "9999" && Dword(m_settings, "ShowAdultContent") != 1;
    const unsigned header = refused ? IDS_CHAT_ADULT_REFUSED : InviteHeader(invite.ContentType, incoming);
    if (header != 0)
        AppendText(Formatted(header, m_displayName), ChatStyle::Header);
    if (!refused) {
        const ChatLinkTarget target {invite.ContentType == "0009" ? ChatLinkTarget::Album : ChatLinkTarget::File,
                                     invite.ContentGUID, invite.ContentContainerGUID.value_or(""), {}};
        AppendText("   ", ChatStyle::Body);
        m_targets[AppendPicture(0, std::move(picture))] = target;
        AppendText("\n", ChatStyle::Body);
        AppendText("   ", ChatStyle::Body);
        AppendLink(m_host.DisplayFileName(invite.ContentName), target);
    }
    AppendText("\n\n", ChatStyle::Body);
    return true;
}

void CChatSession::OnSendResult(int code, const ccm::response* response)
{
    if (code != 0)
        return;
    unsigned line = 0;
    const ccm::ACK* ack = response != nullptr ? response->Get<ccm::ACK>() : nullptr;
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
    ClearPlaceholder();
    AppendText(Formatted(line, m_displayName), ChatStyle::Body);
}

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
    m_timestamp = Dword(m_settings, "ChatTimestamp") == 0;
    m_settings.SetDWORD("ChatTimestamp", m_timestamp ? 1 : 0, false);
}

void CChatSession::AddToIgnoredList()
{
    if (m_contact && DB_IsBlockedContact(m_contactGuid) == 0)
        (void)DB_AddBlockedContact(m_contactGuid, m_displayName);
}

std::string CChatSession::LogText() const
{
    std::string text;
    for (const ChatRun& run : m_runs)
        text += run.kind == ChatRun::Kind::Picture ? std::string(kChatLogPicture) : run.text;
    return text;
}
