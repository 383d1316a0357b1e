#pragma once

#include "core/threads/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bitmap32;
class CLiveOption;
namespace ccm {
class SendChatInvite;
class response;
} // namespace ccm

// What a chat link or an invitation's picture leads to.
struct ChatLinkTarget {
    enum Kind : std::int32_t { File = 0, Album = 1, Web = 2 };
    Kind kind = Web;
    std::string guid;          // the file or album
    std::string containerGuid; // the album holding a file; may be empty
    std::string url;           // Web only

    bool operator==(const ChatLinkTarget&) const = default;
};

// The look of a piece of the history.
enum class ChatStyle { Placeholder, Header, Body };

// One piece appended to the history: text, a link (its key names its
// target) or a picture (an emoticon's resource number, or an invitation's
// decoded picture whose key names its target).
struct ChatRun {
    enum class Kind { Text, Link, Picture };
    Kind kind = Kind::Text;
    ChatStyle style = ChatStyle::Body;
    std::string text;
    int key = 0;
    int bitmap = 0;
    std::shared_ptr<const Bitmap32> picture;
};

// The contact as the conversation shows it.
struct ChatContact {
    std::string displayName;
    std::string status; // StatusFlag: "0000" offline ... "0004" unavailable
};

// What the conversation asks of the program around it: the sign-in, the
// contact, the peer messages and the windows it opens.
class IChatSessionHost {
public:
    virtual ~IChatSessionHost() = default;
    virtual bool IsSignedIn() = 0;
    // Nothing when no contact object exists.
    virtual std::optional<ChatContact> Contact() = 0;
    virtual void SendChatText(const std::string& text) = 0;
    virtual void SendTypingNotice() = 0;
    virtual void SendChatInvite(const ccm::SendChatInvite& invite) = 0;
    virtual void ShowMessage(unsigned stringId) = 0;
    virtual void BrowseToAlbum(const std::string& albumGuid) = 0;
    virtual void BrowseToFile(const std::string& fileGuid, const std::string& albumGuid) = 0;
    // Opens an http or https address outside the program.
    virtual void OpenWebAddress(const std::string& address) = 0;
    // A file's name as the lists show it (its extension hidden or not).
    virtual std::string DisplayFileName(const std::string& name) = 0;
    // The chat sound, for an incoming line while the window is not in front.
    virtual bool IsForeground() = 0;
    virtual void PlayChatSound() = 0;
    // Decodes an invitation's JPEG picture of at most maxPixels off the
    // window's thread; `done` gets it on the session's thread (null when it
    // does not decode, or nothing decodes pictures), and is dropped when the
    // window is gone by then.
    virtual void DecodeInvitePicture(std::string jpeg, std::uint64_t maxPixels,
                                     std::function<void(std::shared_ptr<const Bitmap32>)> done) = 0;
};

// What the window shows of the conversation, told as it changes.
class IChatView {
public:
    virtual ~IChatView() = default;
    virtual void HistoryCleared() = 0;
    virtual void RunAppended(const ChatRun& run) = 0;
    virtual void StatusTextChanged() = 0;
    // The title, banner and the enabled state of the controls.
    virtual void ContactRefreshed() = 0;
};

// The conversation with one contact, without a window: the history as
// runs with the targets of its links, the typing notices both ways, the
// lines for replies, the banner and the saved log. Runs on the UI thread.
// An invitation's picture is decoded by the host off that thread; the
// lines that arrive meanwhile wait behind the invitation, so that the
// history keeps the order in which its entries came.
class CChatSession {
public:
    static constexpr std::chrono::seconds kTypingShown {10};
    // The longest Base64 text of an invitation's picture that is decoded,
    // and the largest side accepted: a thumbnail is about 96 x 96.
    static constexpr std::size_t kMaxInviteData = 256 * 1024;
    static constexpr int kMaxInviteSide = 256;
    static constexpr std::uint64_t kMaxInvitePixels = std::uint64_t{kMaxInviteSide} * kMaxInviteSide;

    // The settings give "ChatTimestamp", "ShowAdultContent" and the own name.
    CChatSession(std::string contactGuid, IChatSessionHost& host, IChatView& view, CLiveOption& settings,
                 Clock& clock = Clock::Real());
    ~CChatSession();
    CChatSession(const CChatSession&) = delete;
    CChatSession& operator=(const CChatSession&) = delete;

    // Shows the placeholder and reads the contact.
    void Start();

    const std::string& ContactGuid() const { return m_contactGuid; }
    const std::string& DisplayName() const { return m_displayName; }
    std::string Title() const;
    const std::string& Banner() const { return m_banner; }
    const std::string& StatusText() const { return m_statusText; }
    bool PlaceholderShown() const { return m_placeholder; }
    bool TimestampShown() const { return m_timestamp; }
    bool ContactOnline() const;
    bool ContactUnavailable() const;
    // The input box takes text while signed in and the contact is available.
    bool InputEnabled() const;
    bool SendEnabled(bool inputHasText) const { return inputHasText && InputEnabled(); }
    // The Send File and Send Album buttons: off for good once the contact
    // was seen unavailable; the commands follow InputEnabled instead.
    bool ShareButtonsEnabled() const { return !m_shareButtonsOff; }
    const std::vector<ChatRun>& Transcript() const { return m_runs; }
    const std::map<int, ChatLinkTarget>& LinkTargets() const { return m_targets; }
    // The history as the log saves it: one fixed placeholder per picture.
    std::string LogText() const;

    // The contact's record changed (or the sign-in did).
    void RefreshContact();
    // Sends the text (empty too) and shows it; false, after a message, when
    // not signed in, and the input stays as it was.
    bool Send(const std::string& text);
    // A key pressed in the input box: the first after a send tells the
    // contact that a message is being written.
    void KeyPressed();
    void ShowMessage(const std::string& text, bool incoming);
    void PeerTyping();
    // Clears the typing text once it is due; call it often.
    void Tick();
    // Sends an invitation (the typing flag goes back to 0).
    void SendInvite(const ccm::SendChatInvite& invite);
    // Shows an invitation once its picture is decoded; false, with nothing
    // shown, when its picture is refused before that (not Base64, too long a
    // text, no JPEG or larger than a thumbnail). One whose picture then does
    // not decode is not shown either.
    bool ShowInvite(const ccm::SendChatInvite& invite, bool incoming);
    // The reply to a sent message or invitation: the core's code, and the
    // response of the reply (null when none came).
    void OnSendResult(int code, const ccm::response* response);
    void ActivateLinkTarget(int key);
    // Flips "ChatTimestamp" and the flag of this conversation.
    void ToggleTimestamp();
    // Adds the contact to the blocked members unless it is there already.
    void AddToIgnoredList();

private:
    // An entry of the history that waits for the entries before it; `show`
    // appends it once it is ready (an invitation whose picture did not
    // decode shows nothing).
    struct WaitingEntry {
        std::function<void()> show;
        bool ready = false;
    };
    // What an invitation shows, fixed when it arrives.
    struct InviteEntry {
        std::string header;
        bool refused = false;
        ChatLinkTarget target;
        std::string linkText;
    };

    // Appends at once, or behind the entries that wait.
    void ShowInOrder(std::function<void()> show);
    void InvitePictureDecoded(std::uint64_t entry, const InviteEntry& invite, std::shared_ptr<const Bitmap32> picture);
    void ShowReadyEntries();
    void AppendInvite(const InviteEntry& invite, std::shared_ptr<const Bitmap32> picture);
    void ClearPlaceholder();
    void AppendText(const std::string& text, ChatStyle style);
    void AppendLink(const std::string& text, const ChatLinkTarget& target);
    int AppendPicture(int bitmap, std::shared_ptr<const Bitmap32> picture);
    void AppendBody(const std::string& body);
    void SetStatusText(std::string text);
    std::string OwnName();

    const std::string m_contactGuid;
    IChatSessionHost& m_host;
    IChatView& m_view;
    CLiveOption& m_settings;
    Clock& m_clock;
    std::optional<ChatContact> m_contact;
    std::string m_displayName;
    std::string m_banner;
    std::string m_statusText;
    bool m_placeholder = true;
    bool m_typingSent = false;
    bool m_timestamp = false;
    bool m_shareButtonsOff = false;
    bool m_signedIn = false;
    std::optional<Clock::TimePoint> m_typingClear;
    std::vector<ChatRun> m_runs;
    int m_length = 0; // the history's length: a picture counts one
    std::map<int, ChatLinkTarget> m_targets;
    std::map<std::uint64_t, WaitingEntry> m_waiting; // by arrival
    std::uint64_t m_nextEntry = 0;
    // Held by the session alone: a decode that answers after it went finds it gone.
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
