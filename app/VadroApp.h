#pragma once

#include "app/AppServices.h"
#include "app/OptionFilter.h"
#include "app/PresenceEventHandler.h"
#include "app/SessionSteps.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/windows/DBMaintProgressDlg.h"
#include "imaging/PluginPictureService.h"
#include "core/settings/Prompter.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "netcore/requests/AlbumContactNotifier.h"
#include "ui/account/options/windows/OptionsDialogs.h"
#include "ui/controls/DialogPromptView.h"

#include <functional>
#include <memory>
#include <string>

class CAlbumFilePickers;
class CAppWatchedFolderHost;
class CHelpWindow;
class CIdleWatcher;
class CNetworkInformationSource;
class CNetworkWatcher;
class CUserSession;
class CWatermarkAlbumHost;
class IInputTimeSource;
class IPluginFileTypes;
class IWatermarkPickers;
class IWatchedFolderHost;
class SystemPresence;
class UiTheme;

// The application object: brings the process up and down in order, keeps
// one instance per user, takes older data over once, chooses the profile
// and opens, closes and switches the per-user session. The subsystems that
// are wired in elsewhere (network core, transfers, media, packages, the
// main window) are reached through IAppServices and IMainFrame.
class CVadroApp : public IPresenceEventHandler {
public:
    // `services` and `prompt` outlive the application; the services are
    // called until ShutdownApplication.
    CVadroApp(IAppPrompt& prompt, IAppServices& services);
    ~CVadroApp() override;
    CVadroApp(const CVadroApp&) = delete;
    CVadroApp& operator=(const CVadroApp&) = delete;

    // The main window's maker; without one the loop runs until an exit
    // request.
    void SetMainFrame(IMainFrame* frame) { m_frame = frame; }
    // The main window's widget: the session's questions and notices stand
    // over it while no window of the program is active.
    void SetPromptWindow(QWidget* window) { m_promptView.SetMainWindow(window); }
    void SetInputTimeSource(const IInputTimeSource* input) { m_input = input; }
    // The services' running core, for the main window's sign-in.

    // The start-up sequence; false ends the program (ExitInstance still
    // runs). `commandLine` is the program's arguments as one text.
    [[nodiscard]] bool InitInstance(const std::string& commandLine);
    // Closes a started session and takes the process services down; the
    // process exit code (1 when the program could not keep its files).
    int ExitInstance();
    // The folders of the settings and the profiles exist and can be
    // written; otherwise the user is told which one cannot.
    [[nodiscard]] bool CheckHomeFolders();
    // The idle step between messages; true asks for more idle time.
    bool OnIdle(long count);

    void LoadRegistryPaths();
    [[nodiscard]] bool InitProcessServices();
    [[nodiscard]] bool RegisterGlobalSettings();
    void ReadProductCode();
    void ShutdownApplication();

    // Opens UserSettings on the key and registers the per-user schema.
    [[nodiscard]] bool RegisterUserSettings(const std::string& keyPath);
    std::string GetUserSettingsKey(const std::string& clientGuid) const;
    std::string GetUserDataFolder(const std::string& clientGuid) const;

    // The session's start steps in order; the first that fails shows its
    // message once and everything started before it is stopped again.
    [[nodiscard]] bool StartUserSession(const std::string& clientGuid);
    // The stop steps in order; true, also when no session was open.
    bool StopUserSession();
    // Closes the frame and the session, chooses a profile and starts it
    // with a new frame; a cancelled choice or failed start quits the loop.
    void SwitchUser();
    bool IsSessionStarted() const { return m_sessionStarted; }

    void InitWatermarkCache(const std::string& userDataFolder);
    // Writes or removes the autostart entry by "StartWithWindows".
    void UpdateRunAtStartup();

    // Acting on a command line (also one handed over by a second start).
    void OnCommandLine(const char* commandLine) override;
    // True exactly when the text names a package file, left to OnCommandLine.
    [[nodiscard]] bool HandleCommandLine(const std::string& commandLine);
    // Ends the program: the frame closes for exit, or, without a frame,
    // the message loop quits so that ExitInstance still runs.
    void OnExitRequest() override;
    // Makes the main window; false when it could not be made.
    [[nodiscard]] bool CreateMainFrame(bool hidden);

    // The network watcher lives from the frame's creation to its close.
    [[nodiscard]] bool SubscribeNetworkEvents();
    [[nodiscard]] bool UnsubscribeNetworkEvents();
    // What the database maintenance window needs of the session.
    CDBMaintProgressDlg::Services MaintenanceServices();

    // The About box, modal.
    void OnAppAbout();
    // The program's help file, opened by the desktop's opener, or shown by
    // the program itself where the desktop has none.
    void OnHelp();
    void ShowHelp(const std::string& file);
    static std::string HelpFile();
    // The help window, once the program had to show the help itself.
    [[nodiscard]] CHelpWindow* HelpWindow() const { return m_helpWindow.get(); }

    // The once-only migration of the older versions' settings and databases.
    void MigrateOldUserDataOnce();

    CLiveOption& GlobalSettings() { return m_globalSettings; }
    // What the program's windows paint with, read as the application starts.
    const UiTheme& Theme() const { return m_theme; }
    // The services' running network core, for the windows the application's parts make.
    const INetworkCoreSource& NetworkCoreSource() const { return m_services; }
    CLiveOption& UserSettings() { return m_userSettings; }
    // Each session step's failure path: the predicate names the step that fails.
    CSessionSteps& SessionSteps() { return m_steps; }
    // The autostart entry's file.
    static std::string AutostartFile();

    // Registry paths (below HKEY_CURRENT_USER unless said otherwise).
    std::string ProductRootKey;
    std::string Version10RootKey;
    std::string Version15RootKey;
    std::string ProductMachineKey; // below HKEY_LOCAL_MACHINE
    std::string Version15GlobalKey;
    std::string DatabaseVersionFolder;
    std::string TamselRootKey;
    std::string TamselGlobalKey;

private:
    void SettleMachineGuid();
    void BuildSessionSteps();
    void InitUserIdentity();
    [[nodiscard]] bool CreateCacheFolders();
    void ResetContactStatus();
    void AddIgnoredFolderPresets();
    void LoadSessionImagePlugins();
    void ClearSessionData();
    [[nodiscard]] bool MigrateOldUserData(const std::string& oldRoot, unsigned databaseLevelId,
                                          const std::string& oldGlobalKey);
    void CopyOldRegistrySettings(const std::string& oldGuid, const std::string& newKey, const std::string& oldRoot,
                                 const std::string& oldGlobalKey);
    [[nodiscard]] bool MigrateOldDatabase(const std::string& oldGuid, unsigned databaseLevelId);
    // The command line's folder or package file; true for a package left unopened.
    [[nodiscard]] bool HandleCommandLineText(const std::string& commandLine, bool openPackage);
    // The invitation file into the inbox; message 6226 when it is the user's own.
    void OpenInvitationFile(const std::string& path);

    IAppPrompt& m_prompt;
    IAppServices& m_services;
    UiTheme& m_theme;
    bool m_networkCoreStarted = false;
    bool m_menuHookInstalled = false;
    IMainFrame* m_frame = nullptr;
    const IInputTimeSource* m_input = nullptr;
    COptionFilter m_optionFilter;
    CLiveOption m_globalSettings;
    CLiveOption m_userSettings;
    std::unique_ptr<SystemPresence> m_presence;
    bool m_userSettingsRegistered = false;
    bool m_sessionStarted = false;
    std::string m_sessionGuid;
    std::string m_sessionFolder;
    CSessionSteps m_steps;
    int m_migrationFailures = 0;
    int m_exitCode = 0;

    std::unique_ptr<CUserSession> m_session;
    // Pictures through plug-ins, current while the session's plug-ins are loaded.
    PluginPictureService m_pluginPictures;
    std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> m_pluginPicturesCurrent;
    // What the loaded plug-ins take, for the listings and scans below them.
    std::unique_ptr<CurrentInstance<IPluginFileTypes>::Scope> m_pluginTypesCurrent;
    std::unique_ptr<CWatermarkAlbumHost> m_watermarkHost;
    std::unique_ptr<CurrentInstance<IWatermarkAlbumHost>::Scope> m_watermarkHostCurrent;
    // The album UI's file pickers behind the watermark dialogs.
    std::unique_ptr<CAlbumFilePickers> m_albumPickers;
    std::unique_ptr<CurrentInstance<IWatermarkPickers>::Scope> m_albumPickersCurrent;
    // The album managers' notices to contacts and the session's questions.
    CAlbumContactNotifier m_albumNotifier;
    std::unique_ptr<CurrentInstance<IAlbumContactNotifier>::Scope> m_albumNotifierCurrent;
    // The options dialog for the windows below it, current with the user's settings.
    COptionsDialogs m_optionsDialogs {m_services};
    std::unique_ptr<CurrentInstance<IOptionsDialogs>::Scope> m_optionsDialogsCurrent;
    CDialogPromptView m_promptView;
    std::unique_ptr<CPrompter> m_prompter;
    std::unique_ptr<CurrentInstance<CPrompter>::Scope> m_prompterCurrent;
    std::unique_ptr<CAppWatchedFolderHost> m_watchedFolderHost;
    std::unique_ptr<CurrentInstance<IWatchedFolderHost>::Scope> m_watchedFolderHostCurrent;
    std::unique_ptr<CIdleWatcher> m_idleWatcher;
    std::unique_ptr<CNetworkWatcher> m_networkWatcher;
    std::unique_ptr<CNetworkInformationSource> m_networkSource;
    std::unique_ptr<CHelpWindow> m_helpWindow;
};
