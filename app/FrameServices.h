#pragma once

#include "ui/people/ShareRecipient.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CCacheWatched;
class CLiveThumbObject;
class QWidget;

// What the main window's commands (CFrameCommands) use beyond the frame and
// its panes: the dialogs and operations of the other subsystems and a few
// desktop calls. Each dialog runs modally and answers its result (IDOK,
// IDCANCEL, ...). CDefaultFrameServices is the program's.
class IFrameServices {
public:
    virtual ~IFrameServices() = default;

    // Dialogs.
    virtual int ConnectionStatus(QWidget* parent) = 0;
    virtual int ManageTransfers(QWidget* parent) = 0;
    virtual int Options(QWidget* parent, int startPage) = 0;
    // The album dialog, for adding one.
    virtual int AddAlbum(QWidget* parent) = 0;
    // The add-album wizard (no parent); on IDOK `choice` is the button chosen.
    virtual int AddAlbumWizard(int& choice) = 0;
    // Scans a folder (empty: one the user picks) into instant albums.
    virtual int ScanFolderIntoAlbums(QWidget* parent, const std::string& folder) = 0;
    // The watched-folder window; after IDOK `albumsMade` tells whether an
    // album was made for one of its folders (nothing is announced here).
    virtual int WatchedFolders(QWidget* parent, std::uint32_t shellChangeMessage, bool& albumsMade) = 0;
    virtual int QuickShare(const std::string& albumGuid, QWidget* parent) = 0;
    // The quick share with the album and the recipient listed already.
    virtual int QuickShareTo(const std::string& albumGuid, const ShareRecipient& recipient, QWidget* parent) = 0;
    virtual int InviteHistory() = 0;
    virtual int AlbumHistory() = 0;
    virtual int FileHistory() = 0;
    // "please sign in" question; IDOK when the user chose "&Sign In".
    virtual int ConfirmSignIn(QWidget* parent) = 0;
    virtual int AddContact(QWidget* parent) = 0;
    virtual int GroupManager() = 0;
    virtual int BlockedContacts() = 0;
    virtual int Watermarks(QWidget* parent) = 0;
    virtual int PluginProperties(QWidget* parent) = 0;
    virtual int Inbox(QWidget* parent) = 0;
    virtual int DatabaseMaintenance(QWidget* parent) = 0;
    virtual int TranscodeHelper(QWidget* parent) = 0;
    virtual void CommentOnContactFile(QWidget* parent, const std::string& ownerGuid, const std::string& fileGuid) = 0;
    virtual void About() = 0;
    virtual void Help() = 0;

    // Operations.
    virtual void ClearSearchResults() = 0;
    // Pictures that look like this one, as a new search album.
    virtual void StartTwinspotSearch(CLiveThumbObject& picture) = 0;
    // Others' files fetched into the download folder.
    virtual void DownloadFiles(const std::vector<std::string>& fileGuids, QWidget* parent) = 0;
    virtual std::uint32_t PluginCount() = 0;
    // A new chat window for the contact, shown; null when none can be made.
    // The window owns itself (top-level, no parent).
    virtual QWidget* CreateChatWindow(const std::string& contactGuid) = 0;
    // The display name of a known contact; none for another member.
    virtual std::optional<std::string> ContactName(const std::string& userGuid) = 0;
    // Turns a change under a watched folder into watched-folder work, queued:
    // `done` runs on the UI thread once it ran, with the count of work items
    // (0 or less: nothing was done). False when nothing was queued (no
    // session, no watched folder): `done` never runs.
    virtual bool ApplyWatchedFolderShellChange(std::uintptr_t wParam, std::uintptr_t lParam,
                                               std::function<void(int)> done) = 0;
    // A full pass over the watched folders, queued the same way: `done` gets
    // the count of new or changed files. False when nothing was queued.
    virtual bool ScanWatchedFolders(const CCacheWatched& folders, std::function<void(int)> done) = 0;
    // After a change to the user's albums.
    virtual void NotifyAlbumsChanged(int flag) = 0;
    // Runs `then` on the UI thread once the database has done what was
    // queued before this call; the caller goes on meanwhile. At once when
    // there is no database to ask.
    virtual void AfterDatabaseWork(std::function<void()> then) = 0;

    // Desktop.
    // A window is in the foreground and it is not a dialog.
    virtual bool IsForegroundNonDialog() = 0;
    virtual void BringToFront(QWidget& window) = 0;
    // Flashes the window's taskbar entry.
    virtual void FlashWindow(QWidget& window, int times) = 0;
};
