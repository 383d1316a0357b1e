#pragma once

#include "app/FrameServices.h"
#include "app/MissingWindows.h"
#include "app/services/ItemViewerOpener.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CQtSoundPlayer;
class CVadroApp;
class QObject;
class UiTheme;
namespace platform {
class QtCallQueue;
}
class IConnectionStatusSource;

// The program's IFrameServices: the dialogs that exist run modally through
// the modal runner (RunModal); those of the album, contact and account
// windows that are not part of the program yet tell the user so and answer
// IDCANCEL (CMissingWindows). The windows that come later replace the
// answers by overriding them.
class CDefaultFrameServices : public IFrameServices, public IItemViewerOpener {
public:
    // The connection status dialog lists the source's connections. Without
    // the application About, Help, the database maintenance and the plug-in
    // settings count as missing, and the options dialog reaches no network
    // core; with it, the core its services run.
    CDefaultFrameServices(const UiTheme& theme, IConnectionStatusSource& connections, CVadroApp* app = nullptr);
    ~CDefaultFrameServices() override;
    CDefaultFrameServices(const CDefaultFrameServices&) = delete;
    CDefaultFrameServices& operator=(const CDefaultFrameServices&) = delete;

    int ConnectionStatus(QWidget* parent) override;
    int ManageTransfers(QWidget* parent) override;
    int Options(QWidget* parent, int startPage) override;
    int AddAlbum(QWidget* parent) override;
    int AddAlbumWizard(int& choice) override;
    int ScanFolderIntoAlbums(QWidget* parent, const std::string& folder) override;
    int WatchedFolders(QWidget* parent, std::uint32_t shellChangeMessage, bool& albumsMade) override;
    int QuickShare(const std::string& albumGuid, QWidget* parent) override;
    int QuickShareTo(const std::string& albumGuid, const ShareRecipient& recipient, QWidget* parent) override;
    int InviteHistory() override;
    int AlbumHistory() override;
    int FileHistory() override;
    int ConfirmSignIn(QWidget* parent) override;
    int AddContact(QWidget* parent) override;
    int GroupManager() override;
    int BlockedContacts() override;
    int Watermarks(QWidget* parent) override;
    int PluginProperties(QWidget* parent) override;
    int Inbox(QWidget* parent) override;
    int DatabaseMaintenance(QWidget* parent) override;
    int TranscodeHelper(QWidget* parent) override;
    void CommentOnContactFile(QWidget* parent, const std::string& ownerGuid, const std::string& fileGuid) override;
    void About() override;
    void Help() override;

    void ClearSearchResults() override;
    void StartTwinspotSearch(CLiveThumbObject& picture) override;
    void DownloadFiles(const std::vector<std::string>& fileGuids, QWidget* parent) override;
    std::uint32_t PluginCount() override;
    QWidget* CreateChatWindow(const std::string& contactGuid) override;
    std::optional<std::string> ContactName(const std::string& userGuid) override;
    bool ApplyWatchedFolderShellChange(std::uintptr_t wParam, std::uintptr_t lParam,
                                       std::function<void(int)> done) override;
    bool ScanWatchedFolders(const CCacheWatched& folders, std::function<void(int)> done) override;
    void NotifyAlbumsChanged(int flag) override;
    void AfterDatabaseWork(std::function<void()> then) override;

    bool IsForegroundNonDialog() override;
    void BringToFront(QWidget& window) override;
    void FlashWindow(QWidget& window, int times) override;

    void OpenItemViewer(QWidget* parent, const std::string& fileGuid) override;
    void OpenItemViewerForList(QWidget* parent, const std::vector<std::string>& fileGuids) override;

    // What was asked for and is missing, for the log line and the tests.
    const std::set<std::string>& MissingAsked() const { return m_missing.Asked(); }

protected:
    // Tells the user the window is missing; IDCANCEL.
    int Missing(const char* name, QWidget* parent = nullptr);

private:
    // The queue of calls back to the UI thread, made there at the first use.
    platform::QtCallQueue& Calls();

    const UiTheme& m_theme;
    CVadroApp* m_app;
    IConnectionStatusSource& m_connections;
    CMissingWindows m_missing;
    // Where the database's answers come back to the UI thread; made there
    // at the first use.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<platform::QtCallQueue> m_calls;
    // The chat windows' sound; made at the first one.
    std::unique_ptr<CQtSoundPlayer> m_chatSounds;
};
