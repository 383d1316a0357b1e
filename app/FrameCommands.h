#pragma once

#include "app/ChatWindowMap.h"
#include "app/ShellChangeTarget.h"
#include "platform/MessageTarget.h"
#include "ui/controls/CmdUI.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CCacheWatched;
class CLiveOption;
class IFrameCommandHost;
class IFrameServices;
class QWidget;

// The main window's commands (menus, keys, tray menu, pane buttons), their
// states, and its private messages and named UI events. The frame offers
// each command and message here (after its main pane had the command);
// what it needs of the frame and panes goes through IFrameCommandHost, and
// of other subsystems through IFrameServices. UI thread only.
class CFrameCommands : public ICommandTarget {
public:
    // All three outlive this object. "HideAddWizard" and
    // "HideTranscodeHelper" are read from the settings.
    CFrameCommands(IFrameCommandHost& host, IFrameServices& services, CLiveOption& userSettings);
    ~CFrameCommands() override;
    CFrameCommands(const CFrameCommands&) = delete;
    CFrameCommands& operator=(const CFrameCommands&) = delete;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& cmdUI) override;
    bool HasCommandHandler(int id) const override;

    // A message of the frame's message target: one of the private messages
    // or of the six named UI events handled here. False, with nothing done,
    // for any other message; the handler's answer goes to `result`.
    // UI_OPEN_CHAT, UI_FIND_CHAT, UI_CHAT_CLOSED and UI_SEND_COMMENT carry
    // their texts as const std::string* in WPARAM (and LPARAM); UI_SET_STATUS_TEXT
    // as PostStatusText posts it.
    bool OnMessage(const platform::Message& message, std::uintptr_t& result);

    // Chat windows.
    // The contact's chat window, made when it has none; brought to the
    // front, or flashed when it is not in front. Null when none can be made.
    QWidget* OpenChat(const std::string& contactGuid, bool bringToFront);
    QWidget* FindChat(const std::string& contactGuid) { return m_chats.Find(contactGuid); }
    void ChatClosed(const std::string& contactGuid) { m_chats.Remove(contactGuid); }
    // Run as the frame is destroyed.
    void DestroyChatWindows() { m_chats.DestroyAll(); }
    const CChatWindowMap& Chats() const { return m_chats; }

    // Pane 0 of the status bar: the text, or empty for none. The text
    // belongs to the caller (a posted one to its message).
    void SetStatusText(const std::string* text);
    // Posts UI_SET_STATUS_TEXT from any thread. The message owns the text,
    // so it is freed when handled, when the frame is gone, and when the
    // post fails. No text empties the pane.
    static bool PostStatusText(const platform::MessageTargetRef& frame, std::optional<std::string> text);

    // A change under a watched folder (UI_SHELL_CHANGE): queued on the
    // watched-folder worker, and the album pane refreshed once after the
    // last change of a burst has been stored.
    int OnShellChange(std::uintptr_t wParam, std::uintptr_t lParam);
    // Where the folder watcher posts UI_SHELL_CHANGE for the frame: it counts
    // the changes still waiting and hands them on to `frame`.
    platform::MessageTargetRef ShellChangeTarget(platform::MessageTargetRef frame);

    // A folder given on the command line, scanned into instant albums.
    void AddFolder(const std::string& folder);
    // A full pass over the cache's folders, queued on the watched-folder
    // worker; when something changed, the album pane is refreshed and the
    // change announced once the database has stored it. With albumsMade
    // (albums were made for the folders just before) a pass that changed
    // nothing announces them, so that the change goes out once either way.
    // 1 when queued.
    int ScanWatchedFolderCache(const CCacheWatched& cache, bool albumsMade = false);
    // The watched-folder window; after its OK the folders are read again,
    // scanned and watched, and what changed is announced once.
    void EditWatchedFolders();
    // Reloads the session's watched folders from the database and scans
    // them all (after the watched-folder window's changes, albumsMade as
    // above); 0 when there are none or there is no session.
    int RescanWatchedFolders(bool albumsMade = false);

    // "CP_NEW_URL": an http or https address opens in the desktop's browser
    // and the container pane shows its empty page; any other is refused
    // (false).
    bool OnNewUrl(const std::string& url);

    // The named UI events, with their argument lists taken.
    void AddAlbumWizard();
    void ShowAlbumsMoreMenu();
    void ShowContactsMoreMenu();
    void ShowError(const std::string& text);
    void RemoteDownloadDisallowed(const std::string& userGuid);

private:
    using Handler = std::function<void()>;
    using Update = std::function<void(CCmdUI&)>;

    void BuildCommands();
    void AddContacts();
    // Signed in, or asks to sign in (and maybe starts it); true only when
    // signed in already.
    bool RequireSignedIn();
    bool OnEvent(const platform::Message& message);
    // Refreshes the album pane once no shell change is waiting, being
    // applied or being stored, when one of them made work.
    void RefreshAfterShellChanges();

    IFrameCommandHost& m_host;
    IFrameServices& m_services;
    CLiveOption& m_settings;
    std::map<int, Handler> m_commands;
    std::map<int, Update> m_updates;
    CChatWindowMap m_chats;
    std::shared_ptr<CShellChangeTarget> m_shellChanges;
    // Shell changes on the watched-folder worker, and those whose refresh
    // waits for the database; whether a change of the burst made work.
    int m_shellApplying = 0;
    int m_shellRefreshes = 0;
    bool m_shellChanged = false;
    // Gone with this object, so that a refresh that comes back later does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
