#pragma once

#include "core/live/RefCounted.h"
#include "ui/people/ChatSession.h"

#include <QImage>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Bitmap32;
class CBaseCollection;
class CLiveEvent;
class CLiveOption;
class CRoundPicture;
class CVadroButton;
class QAction;
class QLabel;
class QTextBrowser;
class QTextEdit;
class QTimer;
class UiTheme;
namespace ccm {
class request;
}
namespace platform {
class QtCallQueue;
class QtMessageTarget;
struct Message;
}

// The conversation window with one contact: a read-only history, an input
// box with Send, buttons that put a file or an album into the chat, a
// banner and a status bar. The history is filled with plain text only;
// links and pictures carry the key of their target, and nothing is ever
// loaded from outside. At most one per contact: the main frame keeps them.
class CChatWnd : public QMainWindow, private IChatSessionHost, private IChatView {
public:
    static constexpr std::uint32_t CHAT_SEND_RESULT = 1038;
    static constexpr std::uint32_t CHAT_CONTACTS_CHANGED = 1039;
    static constexpr int kTypingTickMs = 500;

    // What the program around the window supplies.
    struct Services {
        // The user's options; required.
        CLiveOption* settings = nullptr;
        // The session's collection for the file picker.
        CBaseCollection* pickerFiles = nullptr;
        // The album permissions of the contact (modal, this window as parent).
        std::function<void(QWidget* parent, const std::string& contactGuid)> grantAccess;
        // Asks for the file to save the log to (empty: cancelled); the
        // default is the save-as file dialog.
        std::function<std::string(QWidget* parent, const std::string& initial)> askLogFile;
        // The chat sound (the "PlaySounds" option decides).
        std::function<void()> playSound;
        // The own profile's options, the program's help and its About box.
        std::function<void(QWidget* parent)> ownProfile;
        std::function<void()> help;
        std::function<void()> about;
        // Told with the contact GUID when the window closes.
        std::function<void(const std::string& contactGuid)> closed;
        Clock* clock = nullptr;
    };

    CChatWnd(const UiTheme& theme, const std::string& contactGuid, Services services);
    ~CChatWnd() override;
    CChatWnd(const CChatWnd&) = delete;
    CChatWnd& operator=(const CChatWnd&) = delete;

    const std::string& ContactGuid() const { return m_session->ContactGuid(); }
    const CChatSession& Session() const { return *m_session; }

    // What the peer request handling hands over.
    void ShowIncomingMessage(const std::string& text);
    void ShowPeerTyping();
    // The received "SendChatInvite" as XML; nothing for one that is not.
    void ShowIncomingInvite(const std::string& xml);

    // The commands.
    void SendInput();
    void SendFile();
    void SendAlbum();
    void SaveChatLog();
    void AddToIgnoredList();
    void ToggleTimestamp();
    void GrantPrivateAccess();
    // The link or picture at the key, as a click on it does.
    void ActivateLink(int key);

    QTextBrowser& History() const { return *m_history; }
    QTextEdit& Input() const { return *m_input; }
    CVadroButton& SendButton() const { return *m_send; }
    CVadroButton& SendFileButton() const { return *m_sendFile; }
    CVadroButton& SendAlbumButton() const { return *m_sendAlbum; }
    QLabel& Banner() const { return *m_banner; }
    QAction& TimestampAction() const { return *m_timestampAction; }
    // Whether the pictures show an avatar (not the default picture).
    bool ShowsContactAvatar() const { return m_contactAvatar; }
    bool ShowsOwnAvatar() const { return m_ownAvatar; }
    QString StatusText() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // IChatSessionHost
    bool IsSignedIn() override;
    std::optional<ChatContact> Contact() override;
    void SendChatText(const std::string& text) override;
    void SendTypingNotice() override;
    void SendChatInvite(const ccm::SendChatInvite& invite) override;
    void ShowMessage(unsigned stringId) override;
    void BrowseToAlbum(const std::string& albumGuid) override;
    void BrowseToFile(const std::string& fileGuid, const std::string& albumGuid) override;
    void OpenWebAddress(const std::string& address) override;
    std::string DisplayFileName(const std::string& name) override;
    bool IsForeground() override;
    void PlayChatSound() override;
    // On the local picture dispatcher, answered on this window's thread.
    void DecodeInvitePicture(std::string jpeg, std::uint64_t maxPixels,
                             std::function<void(std::shared_ptr<const Bitmap32>)> done) override;
    // IChatView
    void HistoryCleared() override;
    void RunAppended(const ChatRun& run) override;
    void StatusTextChanged() override;
    void ContactRefreshed() override;

    void BuildControls();
    // The theme's gradient under the controls, with rounded frames round the
    // input and round the pictures; the status banner in its own colours.
    void PaintBackground();
    void PaintBanner();
    QWidget* BuildPictureColumn(QWidget* parent);
    void LoadOwnPicture();
    void LoadContactPicture(const std::string& avatarGuid);
    // Reads the stored thumbnail on the database thread, decodes it on the
    // picture dispatcher's and shows it (the default picture when there is
    // none): the window never waits, and never decodes a member's picture.
    void LoadPicture(const std::string& avatarGuid, bool own);
    void DecodePicture(std::string jpeg, bool own);
    void ShowPicture(const Bitmap32* picture, bool own);
    void ShowContactProfile();
    void BuildMenus();
    // Undo, Cut, Paste and Delete are offered while the input box has the focus.
    void UpdateEditActions(bool inInput);
    // The right-click menu of the history and the input box: the Edit menu's
    // commands.
    void ShowEditMenu();
    void OnMessage(const platform::Message& message);
    void OnSendResult();
    void UpdateSendButton();
    void SendPeerMessage(std::unique_ptr<ccm::request> request, bool withReply);
    bool ShareCommandsAllowed();
    void SendAndShowInvite(const ccm::SendChatInvite& invite);
    std::string LastAlbum();

    const UiTheme& m_theme;
    const std::string m_contactGuid;
    Services m_services;
    CLiveOption& m_settings;
    std::unique_ptr<CChatSession> m_session;
    QTextBrowser* m_history = nullptr;
    QTextEdit* m_input = nullptr;
    CVadroButton* m_send = nullptr;
    CVadroButton* m_sendFile = nullptr;
    CVadroButton* m_sendAlbum = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_banner = nullptr;
    // Undo, -, Cut, Copy, Paste, Delete, -, Select All (null: a separator).
    std::vector<QAction*> m_editActions;
    QMetaObject::Connection m_focusWatch;
    QAction* m_timestampAction = nullptr;
    QAction* m_sendFileAction = nullptr;
    QAction* m_sendAlbumAction = nullptr;
    QAction* m_grantAction = nullptr;
    QTimer* m_typingTimer = nullptr;
    CRoundPicture* m_contactPictureView = nullptr;
    CRoundPicture* m_ownPictureView = nullptr;
    QImage m_contactPicture;
    QImage m_ownPicture;
    bool m_contactAvatar = false;
    bool m_ownAvatar = false;
    std::string m_contactAvatarGuid;
    std::unique_ptr<platform::QtCallQueue> m_calls;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    RefPtr<CLiveEvent> m_resultEvent;
    CLiveEvent* m_contactsEvent = nullptr;
    std::uint32_t m_contactsCookie = 0;
    bool m_closedTold = false;
};

// Makes the chat window of the contact, 500 x 480, and shows it.
CChatWnd* CreateChatWindow(const UiTheme& theme, const std::string& contactGuid, CChatWnd::Services services);
