/*
 * Takes the program from start to exit. InitInstance checks the home folders, claims the single
 * running instance, opens the global settings, moves older data over, lets the user choose a
 * profile, and then starts the session and the main window. A session is a table of named start
 * and stop steps that the constructor builds once; StartUserSession sets the profile's id and
 * folder, which the steps read, and runs it, and SwitchUser stops one session and starts the next.
 * There are two stores: m_globalSettings lasts for the whole run, m_userSettings for one session.
 * ShutdownApplication can run twice, so its work is guarded by flags.
 */
#include "app/VadroApp.h"

#include "app/AboutDlg.h"
#include "app/AppServices.h"
#include "app/AppWatchedFolderHost.h"
#include "app/HelpWindow.h"
#include "app/IdleWatcher.h"
#include "app/LiveCollections.h"
#include "app/NetworkInformationSource.h"
#include "app/NetworkWatcher.h"
#include "app/SettingsSchema.h"
#include "app/SystemPresence.h"
#include "app/WatermarkAlbumHost.h"
#include "app/packages/PackageHostServices.h"
#include "app/packages/PackageManager.h"
#include "app/services/DocumentOpener.h"
#include "app/services/ServiceSettings.h"
#include "app/services/windows/AckDlg.h"
#include "netcore/discovery/DiscoveryDatagram.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/Check.h"
#include "core/live/LiveCollectionManager.h"
#include "core/crypto/Crypto.h"
#include "core/text/Guid.h"
#include "core/runtime/Log.h"
#include "core/settings/NetworkPassword.h"
#include "core/files/PathHelpers.h"
#include "core/text/StartupStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/people/BlockedContacts.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "media/MediaStreamMgr.h"
#include "media/graphs/CodecFilterLoader.h"
#include "media/plugins/ShippedModules.h"
#include "media/graphs/MediaTranscoderProxy.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/dispatch/WFDispatch.h"
#include "database/windows/DBConvertDlg.h"
#include "imaging/ImageDispatch.h"
#include "imaging/UserSession.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/windows/ThumbStyles.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/LoadedPluginTypes.h"
#include "ui/people/InviteFiles.h"
#include "netcore/signin/ComponentStats.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/OptionDialog_Transcode.h"
#include "ui/account/options/windows/OptionPageFactories.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/albums/windows/AlbumFilePickers.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "platform/qt/QtThreadMessages.h"
#include "ui/controls/LogWndHolder.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/QuickShareCapacity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

// The section of the options shared by the profiles. CopyOldRegistrySettings reads the older
// global store under the same section name.
constexpr const char* kGlobal = "Global";

std::string LoadText(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

// Profile ids go through this before they become a key or folder name, so "ab-1f" and "AB-1F" lead
// to the same profile. The lambda takes an unsigned char because toupper is undefined for negative
// values.
std::string Upper(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The answer comes from is_directory, since create_directories also returns false for a folder
// that exists already. A plain file of that name gives false.
bool MakeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

// The folder exists (made when missing) and a file can be made in it.
bool IsWritableFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!platform::CreatePrivateFolder(folder, error))
        return false;
    // Really making a file also finds out about a read-only or full file system, which permission
    // bits would not show. mkstemp writes the final name over the X characters, so the text must
    // be modifiable, and unlink then removes that very file.
    std::string probe = (folder / ".write-test-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The last input the application saw, when no other source is given.
class NoInputSource : public IInputTimeSource {
public:
    // Reporting the present moment means that the user seems active whenever the idle watcher
    // asks, so without an input source no idle time builds up.
    Clock::TimePoint LastInputTime() const override { return Clock::Real().Now(); }
};

// Every package that ships in the program's "ShippingPackages" folder,
// installed for the profile; results are not checked (an installed one
// stays as it is).
void InstallShippingPackages()
{
    std::string programFolder;
    if (!GetModuleFolder(programFolder))
        return;
    TrevantaScriptedPackage::CPackageManager* const packages = TrevantaScriptedPackage::CPackageManager::GetInstance();
    std::error_code error;
    // With the error argument a missing folder gives an empty iteration instead of an exception.
    // The folder name is appended without a separator, so the program folder's text has to end in
    // one.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder + "ShippingPackages", error)) {
        if (entry.path().extension() != ".zrp")
            continue;
        // Declared inside the loop so that each package starts with an empty list.
        std::vector<PackageId> missing;
        (void)packages->Install(GetClientGuidText(), entry.path().c_str(), missing);
    }
}

// An integer of the application's profile: the section is a key beside the
// product's versioned key ("Software\Project Tulk\Project Tulk\<section>"),
// the entry a DWORD value in it; the default when either is missing.
int GetProfileInt(const std::string& productRootKey, const char* section, const char* entry, int defaultValue)
{
    // Cuts the product key after its last backslash and puts the section there: "A\B\C" with
    // "MenuXP" gives "A\B\MenuXP". For a key without a backslash, rfind gives npos, adding 1 wraps
    // to 0, and just the section name is left.
    const std::string key = productRootKey.substr(0, productRootKey.rfind('\\') + 1) + section;
    platform::HKEY opened = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, key.c_str(), 0, platform::KEY_READ, &opened) !=
        platform::ERROR_SUCCESS)
        return defaultValue;
    platform::DWORD value = 0;
    platform::DWORD size = sizeof value;
    platform::DWORD type = 0;
    // The type is checked as well, because a short text value could also fit into the four bytes.
    // The key is closed before the result is looked at, so both outcomes release it.
    const bool read = platform::RegQueryValueEx(opened, entry, nullptr, &type, reinterpret_cast<platform::BYTE*>(&value),
                                                &size) == platform::ERROR_SUCCESS &&
                      type == platform::REG_DWORD;
    (void)platform::RegCloseKey(opened);
    return read ? static_cast<int>(value) : defaultValue;
}

} // namespace

// The process's theme, which the dialog base reads too; the application fills
// it and hands it to the windows it makes.
CVadroApp::CVadroApp(IAppPrompt& prompt, IAppServices& services)
    : m_prompt(prompt), m_services(services), m_theme(GetUiTheme())
{
    // The steps capture this object and look at its members when they run, so they can be built
    // before any profile is known.
    BuildSessionSteps();
}

CVadroApp::~CVadroApp()
{
    // Covers the ways out that did not pass through ExitInstance; after ExitInstance the flags
    // leave little to do.
    ShutdownApplication();
}

// Has to run before anything else here: the settings stores, the data folders, the migration and
// the menu profile all build their keys and paths from these texts.
void CVadroApp::LoadRegistryPaths()
{
    ProductRootKey = LoadText(IDS_PRODUCT_ROOT_KEY);
    Version10RootKey = LoadText(IDS_VERSION10_ROOT_KEY);
    Version15RootKey = LoadText(IDS_VERSION15_ROOT_KEY);
    ProductMachineKey = LoadText(IDS_PRODUCT_MACHINE_KEY);
    Version15GlobalKey = LoadText(IDS_VERSION15_GLOBAL_KEY);
    DatabaseVersionFolder = LoadText(IDS_DATABASE_VERSION_FOLDER);
    TamselRootKey = LoadText(IDS_TAMSEL_ROOT_KEY);
    TamselGlobalKey = LoadText(IDS_TAMSEL_GLOBAL_KEY);
}

// False means the program should not go on to its main loop. The order matters: the home folders
// are checked first because SystemPresence puts its lock and socket into the configuration folder,
// and it lets the program run as the one instance when the lock file cannot be opened.
bool CVadroApp::InitInstance(const std::string& commandLine)
{
    LoadRegistryPaths();
    m_theme.Init();
    if (!CheckHomeFolders())
        return false;
    m_presence = std::make_unique<SystemPresence>(platform::ConfigFolder().string());
    // A second process ends here, before it has opened a settings store, so two processes do not
    // work on the same settings. Whether the running instance took the command line makes no
    // difference to this one.
    if (!m_presence->Register()) {
        PPL_LogPrint(1, "Project Tulk runs already; handing the command line over");
        (void)m_presence->SendCommandLine(commandLine);
        return false;
    }
    if (!InitProcessServices())
        return false;
    // Comes before the profile choice so that profiles carried over from an older version have
    // their settings in place when the user is asked.
    MigrateOldUserDataOnce();
    // An invitation that came with the installation is opened once.
    std::string inviteLocation;
    (void)m_globalSettings.GetString("InitialInviteLocation", inviteLocation);
    // Its sender greets the user in the sign-up, before any profile exists.
    if (!inviteLocation.empty())
        (void)ReadInitialInvite(inviteLocation, m_globalSettings);

    std::string clientGuid;
    if (!m_prompt.ChooseUserProfile(clientGuid, false))
        return false;
    // Recorded before the session starts, so the choice is remembered even when the start fails.
    m_globalSettings.SetString("LastClientGUID", clientGuid, false);
    m_globalSettings.Flush();
    if (!StartUserSession(clientGuid))
        return false;
    if (!CreateMainFrame(commandLine == "/startup"))
        return false;
    // Two calls share the work. HandleCommandLine adds a folder at once and returns false, so it
    // is not added twice; for an invitation file it returns true without opening it, and
    // OnCommandLine then does the opening.
    if (HandleCommandLine(commandLine))
        OnCommandLine(commandLine.c_str());
    // Reached with the session and window up. The stored location is emptied after the opening, so
    // a start that stopped earlier leaves the invitation for the next one.
    if (!inviteLocation.empty()) {
        OpenInvitationFile(inviteLocation);
        m_globalSettings.SetString("InitialInviteLocation", "", false);
    }
    // Dialogs name the tree-list's class in their templates.
    (void)RegisterTreeListClass();
    return true;
}

// The network watcher goes first because it holds the user settings and calls into the services,
// both of which are taken down next. Stopping the session clears m_sessionStarted, so
// ShutdownApplication does not stop it again.
int CVadroApp::ExitInstance()
{
    (void)UnsubscribeNetworkEvents();
    if (m_sessionStarted)
        StopUserSession();
    ShutdownApplication();
    return m_exitCode;
}

bool CVadroApp::CheckHomeFolders()
{
    // Stops at the first folder that fails, so the user gets one message even when neither can be
    // written.
    for (const std::filesystem::path& folder : {platform::ConfigFolder(), platform::DataFolder()}) {
        if (IsWritableFolder(folder))
            continue;
        std::string text;
        if (LoadFormatString(text, IDS_HOME_NOT_WRITABLE, folder.c_str())) {
            PPL_LogPrint(3, "%s", text.c_str());
            m_prompt.ShowMessageText(text);
        }
        // Set outside the message block, so the process reports failure even when the text could
        // not be loaded.
        m_exitCode = 1;
        return false;
    }
    return true;
}

bool CVadroApp::OnIdle(long count)
{
    // The frame may be null in a run without a window, and the object can outlast its window,
    // hence both tests.
    return m_frame && m_frame->Exists() && m_frame->OnIdle(count);
}

bool CVadroApp::InitProcessServices()
{
    // Until the handler is set, SystemPresence answers other processes with 0. From here on their
    // messages are taken although no profile or window exists yet, so the handler methods must
    // cope with that.
    if (m_presence)
        m_presence->SetHandler(this);
    // From here on every line the process logs, the start-up's and the
    // sign-in's among them, is kept in the log window (hidden until asked for).
    GetLogWnd().Start();
    // Every sign-in reports the primary screen's size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetPrimaryScreenSize(screen->size().width(), screen->size().height());
    // A store that cannot open leaves callers on their defaults.
    if (RegisterGlobalSettings())
        SetServiceSettings(&m_globalSettings, nullptr);
    // Needs the ProductCode option that RegisterGlobalSettings has just registered.
    ReadProductCode();
    // The modules beside the program, registered as its installer would.
    if (std::string folder; GetModuleFolder(folder))
        (void)RegisterShippedModules(folder); // a module left out is logged; the program runs without it
    // The transcoder runs as a local server, one process per job.
    InstallMediaTranscoderActivator();
    m_services.StartNetworkCore();
    // ShutdownApplication stops the core when this flag is set, so a start that ended earlier does
    // not stop what never ran.
    m_networkCoreStarted = true;
    // The owner-drawn menus' gradients follow the application's profile,
    // which only the user's own edit of it sets.
    CMenuXP::Profile menus;
    // A stored 0 turns the gradient off and any other number turns it on; a missing value counts
    // as 1. The selection switch is read from the section "MenuEx", unlike the other two.
    menus.showGradient = GetProfileInt(ProductRootKey, "MenuXP", "ShowGradient", 1) != 0;
    menus.showGradientOnSelection = GetProfileInt(ProductRootKey, "MenuEx", "ShowGradientSel", 1) != 0;
    menus.gradientWidth = GetProfileInt(ProductRootKey, "MenuXP", "GradientWidth", 30);
    CMenuXP::SetProfile(menus);
    // The owner-drawn menus' pop-ups get their frame and shadow from here on.
    if (!m_menuHookInstalled)
        CMenuXP::InstallHook();
    // Guards against a second hook and tells ShutdownApplication that there is one to remove.
    m_menuHookInstalled = true;
    return true;
}

// Opens the store the profiles share and declares its options. When the store cannot be opened,
// nothing is registered and InitProcessServices does not publish it.
bool CVadroApp::RegisterGlobalSettings()
{
    if (!m_globalSettings.Open(ProductRootKey, &m_optionFilter))
        return false;

    // Registers an option without a default, so that a failed read shows that nothing is stored;
    // SettleMachineGuid depends on this for MachineGUID.
    auto kept = [this](const char* name, CLiveOption::OptionType type) {
        m_globalSettings.Register(name, kGlobal, type, 0);
    };
    kept("MachineGUID", CLiveOption::OPTION_STRING);
    m_globalSettings.RegisterString("ProductCode", kGlobal, "", true);
    m_globalSettings.RegisterString("NetworkDirectoryURL", kGlobal, LoadText(IDS_DEFAULT_DIRECTORY_URL), true);
    m_globalSettings.RegisterString("ServerURL", kGlobal, LoadText(IDS_DEFAULT_SERVER_URL), true);
    // Empty: the system's CA bundle verifies the servers.
    m_globalSettings.RegisterString("CertificatePath", kGlobal, "", true);
    m_globalSettings.RegisterString("DefaultUser", kGlobal, "", true);
    // Where the network core looks for its gateway, sends its local
    // discovery and listens: empty asks the network for a gateway, the
    // broadcast goes to every host and the listeners are on every interface.
    // A test network keeps all three on the loopback interface.
    m_globalSettings.RegisterString("UPnPGatewayURL", kGlobal, "", true);
    m_globalSettings.RegisterString("DiscoveryAddress", kGlobal, "255.255.255.255", true);
    m_globalSettings.RegisterDWORD("DiscoveryPort", kGlobal, kDiscoveryPort, true);
    m_globalSettings.RegisterString("ListenAddress", kGlobal, "", true);
    // Starts at 0, which lets MigrateOldUserDataOnce run; it is set to 1 once there is nothing
    // left to carry over.
    m_globalSettings.RegisterDWORD("MigratedOldUserData15_to_20", kGlobal, 0, true);
    kept("LastClientGUID", CLiveOption::OPTION_STRING);
    kept("InviteSenderUsername", CLiveOption::OPTION_STRING);
    kept("InviteSenderAlias", CLiveOption::OPTION_STRING);
    kept("InitialInviteLocation", CLiveOption::OPTION_STRING);
    kept("ImagePluginDir", CLiveOption::OPTION_STRING);

    // Must follow the registration of MachineGUID, which it reads and may write.
    SettleMachineGuid();

    m_globalSettings.RegisterDWORD("MediaPlayerZoomState", kGlobal, 1, true);
    m_globalSettings.RegisterDWORD("MediaPlayerFitVideo", kGlobal, 1, true);
    m_globalSettings.RegisterDWORD("MediaPlayerFitPlayer", kGlobal, 1, true);
    // The store holds unsigned numbers, so -1500 is kept as 4294965796 (4294967296 - 1500). Code
    // that reads it has to cast it back to a signed number.
    m_globalSettings.RegisterDWORD("MediaPlayerVolume", kGlobal, static_cast<std::uint32_t>(-1500), true);
    m_globalSettings.RegisterDWORD("MediaPlayerMute", kGlobal, 0, true);
    return true;
}

// Finds this computer's id in three places in turn: the present store, the store of version 1.0,
// and at last a new one. Each path that writes an id flushes at once, so the next start finds the
// same id even if this run ends abruptly.
void CVadroApp::SettleMachineGuid()
{
    std::string machineGuid;
    if (m_globalSettings.GetString("MachineGUID", machineGuid))
        return; // also when the stored text is empty

    // An id left by the 1.0 version of the program keeps this computer known.
    CLiveOption oldStore;
    if (oldStore.Open(Version10RootKey, nullptr)) {
        oldStore.Register("MachineGUID", "Network", CLiveOption::OPTION_STRING, 0);
        // An empty old id is passed over, so that a new one is made below instead.
        if (oldStore.GetString("MachineGUID", machineGuid) && !machineGuid.empty()) {
            m_globalSettings.SetString("MachineGUID", machineGuid, false);
            m_globalSettings.Flush();
            return;
        }
    }

    GuidKey key;
    // Without a text to take over, the key makes itself a new id.
    key.SetTextOrNew(nullptr);
    m_globalSettings.SetString("MachineGUID", key.c_str(), false);
    m_globalSettings.Flush();
}

// Copies the code from the machine's key into the global option. It runs at the process start and
// again for each session, so the option follows the machine's key as it is then.
void CVadroApp::ReadProductCode()
{
    // Emptied first, so that each early way out leaves an empty code and not one from an earlier
    // run.
    m_globalSettings.SetString("ProductCode", "", false);

    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE, ProductMachineKey.c_str(), 0, platform::KEY_READ,
                               &key) != platform::ERROR_SUCCESS)
        return;
    // The buffer has one byte more than the query may fill. A value of 256 bytes without a closing
    // zero therefore still ends at code[256], and a longer one makes the query fail and leaves the
    // code empty.
    char code[257] = {};
    platform::DWORD size = 256;
    platform::DWORD type = 0;
    if (platform::RegQueryValueEx(key, "ProductCode", nullptr, &type, reinterpret_cast<platform::BYTE*>(code),
                                  &size) == platform::ERROR_SUCCESS
        && type == platform::REG_SZ && code[0] != '\0')
        m_globalSettings.SetString("ProductCode", code, false);
    const platform::LONG closed = platform::RegCloseKey(key);
    TULK_CHECK(closed == platform::ERROR_SUCCESS, "closing the machine key opened above");
}

// Takes the process services down in an order that keeps what is still in use: the session first,
// then the network core, then the shared settings. It works after a start that failed half way,
// because each flag tells whether its part was ever set up. After a normal session stop the user
// store is closed already, so the network core is then given null.
void CVadroApp::ShutdownApplication()
{
    if (m_sessionStarted)
        StopUserSession();
    ShutdownImagePlugins();
    // Once: the destructor shuts down again after ExitInstance did.
    if (m_networkCoreStarted)
        m_services.StopNetworkCore(m_userSettings.IsOpen() ? &m_userSettings : nullptr);
    m_networkCoreStarted = false;
    // A quick share's capacity question ends with the core; none outlives the program.
    CQuickShareCapacity::JoinWorkers();
    if (m_menuHookInstalled)
        CMenuXP::RemoveHook();
    m_menuHookInstalled = false;
    TrevantaScriptedPackage::CPackageManager::DestroyInstance();
    // The published pointers are withdrawn before the store is closed, so a later lookup finds no
    // settings rather than a closed store.
    SetServiceSettings(nullptr, nullptr);
    if (m_globalSettings.IsOpen()) {
        m_globalSettings.Flush();
        m_globalSettings.Close();
    }
    // Last: the codec modules stay loaded until every graph is gone.
    DestroyCodecFilterLoader();
}

// Opens one profile's store, declares its options and publishes it next to the global one. The
// publishing comes last, so other code does not see a store that is registered in part.
bool CVadroApp::RegisterUserSettings(const std::string& keyPath)
{
    if (!m_userSettings.Open(keyPath, &m_optionFilter))
        return false;
    RegisterUserSettingsSchema(m_userSettings);
    ReadProductCode();
    // Tells the UpdateRunAtStartup stop step that the options can be read; CloseUserSettings
    // clears it again.
    m_userSettingsRegistered = true;
    SetServiceSettings(m_globalSettings.IsOpen() ? &m_globalSettings : nullptr, &m_userSettings);
    return true;
}

std::string CVadroApp::GetUserSettingsKey(const std::string& clientGuid) const
{
    // The profile's key lies directly below the product key: the id "ab12" gives the product key
    // followed by "\AB12".
    return ProductRootKey + "\\" + Upper(clientGuid);
}

// Makes the folder as well as naming it, so a mere question leaves a folder behind. Empty text
// means it could not be made; callers test for that before they use the path.
std::string CVadroApp::GetUserDataFolder(const std::string& clientGuid) const
{
    const std::filesystem::path folder = platform::DataFolder() / LoadText(IDS_PRODUCT_FOLDER)
                                         / LoadText(IDS_DATABASE_FOLDER) / DatabaseVersionFolder / Upper(clientGuid);
    // The profile holds the member's password and private key.
    std::error_code error;
    if (!platform::CreatePrivateFolder(folder, error))
        return {};
    // Joining an empty name adds the closing separator, so "/data/AB12" becomes "/data/AB12/" and
    // callers can append file names directly.
    return (folder / "").string();
}

// Describes a session as data: first the stop steps, then the start steps, each in the order
// written. The stops come first because AddStop returns the number by which a start step names its
// undo. A new start step belongs after the steps whose results it uses, and its undo before the
// stops that take those results away.
void CVadroApp::BuildSessionSteps()
{
    // The stop sequence; start steps name the one that undoes them. The
    // hosted upload's end is told to the server and written to the database.
    const int stopHosted = m_steps.AddStop("StopHostedUploads", [this] { m_services.StopHostedUploads(); });
    m_steps.AddStop("DeleteTranscodeManager", [this] { m_services.DeleteTranscodeManager(); });
    m_steps.AddStop("WaitForPublicAlbumPass", [] { WaitForPublicAlbumPass(); });
    // The watcher holds a reference to the user settings, so it has to go before
    // CloseUserSettings.
    const int stopIdle = m_steps.AddStop("StopIdleTracking", [this] { m_idleWatcher.reset(); });
    const int unloadPlugins = m_steps.AddStop("UnloadImagePlugins", [this] {
        // The file types are withdrawn before the plug-ins they come from are unloaded.
        m_pluginTypesCurrent.reset();
        UnloadImagePlugins();
    });
    m_steps.AddStop("DeleteMediaStreamMgr", [] { GetMediaStreamMgr()->StopAllStreams(); });
    const int stopTransfers = m_steps.AddStop("StopTransferManager", [this] { m_services.StopTransferManager(); });
    const int stopNetwork = m_steps.AddStop("StopNetworkThreads", [this] { m_services.StopNetworkThreads(); });
    const int stopPulls = m_steps.AddStop("StopRemoteImagePulls", [this] { m_services.StopRemoteImagePulls(); });
    const int destroyPlayer =
        m_steps.AddStop("DestroyMediaPlayerWindow", [this] { m_services.DestroyMediaPlayerWindow(); });
    // The dispatchers whose work posts to the database finish first. The
    // database's queue is not waited for here: its stop below runs every
    // command still queued before the files close, and nothing it runs
    // posts picture or folder work.
    m_steps.AddStop("WaitForDispatchersIdle", [] {
        (void)SyncImageDispatch();
        (void)WaitForWatchedFolderIdle();
    });
    // Three start steps name this as their undo, so it can also run after a start that failed with
    // some of the dispatchers not yet started.
    const int stopDispatchers = m_steps.AddStop("StopDispatchers", [this] {
        // Work still drained may post to a window and wait for its answer:
        // this thread's windows keep taking their messages meanwhile.
        platform::QtThreadMessages windows;
        DispatchStop(GetImageDispatch(), &windows);
        DispatchStop(GetRemoteImageDispatch(), &windows);
        DispatchStop(GetDBDispatch(), &windows);
        DispatchStop(GetWFDispatch(), &windows);
        // The host is let go after the dispatchers have stopped, because watched-folder work may
        // still need it. The scope that makes it current goes before the host it refers to.
        m_watchedFolderHostCurrent.reset();
        m_watchedFolderHost.reset();
    });
    // Looks up the contact albums through the live collections and therefore has to come before
    // their release.
    m_steps.AddStop("ClearSessionData", [this] { ClearSessionData(); });
    const int releaseCollections = m_steps.AddStop("ReleaseLiveCollections", [] { ReleaseLiveCollections(); });
    // The image cache belongs to the session object and goes with it.
    const int deleteImageCache = m_steps.AddStop("DeleteImageCache", [] {});
    // Reads the user's choice from the settings, so it has to run while they are still open.
    m_steps.AddStop("UpdateRunAtStartup", [this] {
        if (m_userSettingsRegistered)
            UpdateRunAtStartup();
    });
    const int closeDatabases = m_steps.AddStop("CloseUserDatabases", [this] {
        m_session.reset(); // commits and closes main, thumbnails and cache
        m_pluginPicturesCurrent.reset();
    });
    // Also undoes InitWatermarkCache, which installs most of what is reset here. Each scope is
    // dropped before the object it makes current. The published settings are replaced before the
    // store is closed, so that a lookup in between does not meet a closed store.
    const int closeSettings = m_steps.AddStop("CloseUserSettings", [this] {
        m_albumPickersCurrent.reset();
        m_albumPickers.reset();
        m_watermarkHostCurrent.reset();
        m_watermarkHost.reset();
        m_prompterCurrent.reset();
        m_prompter.reset();
        m_albumNotifierCurrent.reset();
        m_optionsDialogsCurrent.reset();
        (void)SetOptionPageFactory(COptsDlg::kPageTranscode, nullptr);
        SetServiceSettings(m_globalSettings.IsOpen() ? &m_globalSettings : nullptr, nullptr);
        // A quick share's capacity answer may still be on its way.
        CQuickShareCapacity::ReleaseSettings(&m_userSettings);
        if (m_userSettings.IsOpen()) {
            m_userSettings.Flush();
            m_userSettings.Close();
        }
        m_userSettingsRegistered = false;
    });
    // Stands last, so the session counts as started until the other stop steps have run.
    m_steps.AddStop("SessionStopped", [this] { m_sessionStarted = false; });

    constexpr int none = CSessionSteps::kNoUndo;
    constexpr unsigned quiet = CSessionSteps::kNoMessage;
    // Can fail without a message: the start then ends and the user is not told why.
    m_steps.AddStart("RegisterUserSettings", quiet, closeSettings,
                     [this] { return RegisterUserSettings(GetUserSettingsKey(m_sessionGuid)); });
    m_steps.AddStart("InitUserIdentity", quiet, none, [this] {
        InitUserIdentity();
        return true;
    });
    m_steps.AddStart("SetNetworkIdentity", quiet, none, [this] {
        m_services.SetNetworkIdentity(m_userSettings);
        return true;
    });
    m_steps.AddStart("OpenUserDatabases", IDS_DATABASE_OPEN_FAILED, closeDatabases, [this] {
        m_session = CUserSession::Create();
        if (OpenDatabases(m_sessionFolder) && m_session->CreateFolderWatcher())
            return true;
        // A failed step is not undone by the steps: the session goes here,
        // closing what it opened, so that a later start is not refused.
        m_session.reset();
        return false;
    });
    m_steps.AddStart("StartDatabaseDispatch", IDS_DATABASE_OPEN_FAILED, stopDispatchers,
                     [] { return StartDatabaseDispatch(); });
    m_steps.AddStart("StartImageDispatch", IDS_IMAGE_ENGINE_FAILED, stopDispatchers,
                     [] { return StartImageDispatch(); });
    m_steps.AddStart("CreateLiveCollections", IDS_INTERNAL_ERROR, releaseCollections,
                     [] { return CreateLiveCollections(); });
    m_steps.AddStart("CreateImageCache", IDS_IMAGE_ENGINE_FAILED, deleteImageCache,
                     [this] { return m_session != nullptr; });
    m_steps.AddStart("CreateCacheFolders", IDS_IMAGE_ENGINE_FAILED, none, [this] { return CreateCacheFolders(); });
    m_steps.AddStart("InitWatermarkCache", quiet, closeSettings, [this] {
        InitWatermarkCache(m_sessionFolder);
        return true;
    });
    // A missing cache folder is no reason to refuse the session: the player is then simply given
    // no folder, and the step still succeeds. The media engine's cache below is treated the same
    // way.
    m_steps.AddStart("CreateMediaPlayerCache", quiet, destroyPlayer, [this] {
        const std::filesystem::path folder = std::filesystem::path(m_sessionFolder) / "aCache";
        if (MakeFolder(folder))
            m_services.SetMediaPlayerCache((folder / "").string());
        return true;
    });
    m_steps.AddStart("CreateMediaEngineCache", quiet, none, [this] {
        const std::filesystem::path folder = std::filesystem::path(m_sessionFolder) / "mediaCache";
        if (MakeFolder(folder))
            m_services.SetMediaEngineCache((folder / "").string());
        return true;
    });
    m_steps.AddStart("StartWatchedFolderDispatch", IDS_WATCHED_FOLDERS_FAILED, stopDispatchers, [this] {
        // The host must exist and be the current one before the dispatcher starts, since its work
        // looks the host up.
        m_watchedFolderHost = std::make_unique<CAppWatchedFolderHost>(m_userSettings);
        m_watchedFolderHostCurrent =
            std::make_unique<CurrentInstance<IWatchedFolderHost>::Scope>(*m_watchedFolderHost);
        return StartWatchedFolderDispatch();
    });
    m_steps.AddStart("LogDatabaseFolder", quiet, none, [this] {
        PPL_LogPrint(1, "Database established at %s\n", m_sessionFolder.c_str());
        return true;
    });
    m_steps.AddStart("SelectThumbnailRenderer", quiet, none, [this] {
        ApplyThumbStyleSetting(m_userSettings);
        return true;
    });
    // Needs the databases and the contact collection, which earlier steps have opened and made.
    m_steps.AddStart("ResetContactStatus", quiet, none, [this] {
        ResetContactStatus();
        return true;
    });
    m_steps.AddStart("InstallShippingPackages", quiet, none, [] {
        InstallShippingPackages();
        return true;
    });
    m_steps.AddStart("StartReplyHandlers", quiet, stopNetwork, [this] {
        m_services.StartReplyHandlers();
        return true;
    });
    m_steps.AddStart("StartRemoteImagePulls", quiet, stopPulls, [this] {
        m_services.StartRemoteImagePulls();
        return true;
    });
    m_steps.AddStart("StartDirectoryClient", quiet, stopNetwork, [this] {
        m_services.StartDirectoryClient();
        return true;
    });
    m_steps.AddStart("StartTransferManager", quiet, stopTransfers, [this] {
        m_services.StartTransferManager();
        return true;
    });
    m_steps.AddStart("StartHostedUploads", quiet, stopHosted, [this] {
        m_services.StartHostedUploads();
        return true;
    });
    m_steps.AddStart("InitBlockedContactCache", quiet, none, [] {
        InitBlockedContactCache();
        return true;
    });
    m_steps.AddStart("AddIgnoredFolderPresets", quiet, none, [this] {
        AddIgnoredFolderPresets();
        return true;
    });
    m_steps.AddStart("LoadImagePlugins", quiet, unloadPlugins, [this] {
        LoadSessionImagePlugins();
        return true;
    });
    m_steps.AddStart("StartIdleTracking", quiet, stopIdle, [this] {
        // Static because the watcher outlives this step and goes on using the source it was given.
        static const NoInputSource noInput;
        m_idleWatcher = std::make_unique<CIdleWatcher>(Clock::Real(), m_input ? *m_input : noInput, m_userSettings,
                                                       [](bool away) {
                                                           if (away)
                                                               EV_UI_ENTER_IDLE.Fire();
                                                           else
                                                               EV_UI_EXIT_IDLE.Fire();
                                                       });
        m_idleWatcher->Start();
        return true;
    });
    m_steps.AddStart("DiscoverSystemEditors", quiet, none, [this] {
        DiscoverSystemEditors(m_userSettings, KnownEditorPrograms());
        return true;
    });
    m_steps.AddStart("SessionStarted", quiet, none, [this] {
        // Set in the last step, so the flag means that the whole start went through. After a
        // failed start it is still false, and the callers that test it do not stop the session a
        // second time.
        m_sessionStarted = true;
        // The contact pane was made before this profile's inbox could be read.
        RefreshInboxIndicator();
        return true;
    });
}

// Refuses an empty id, a running session and a session object left over from another one. The id
// and the folder are set before the steps run because the first steps already use them; the
// callback shows the message of a step that fails.
bool CVadroApp::StartUserSession(const std::string& clientGuid)
{
    if (m_sessionStarted || m_session || clientGuid.empty())
        return false;
    m_sessionGuid = Upper(clientGuid);
    m_sessionFolder = GetUserDataFolder(m_sessionGuid);
    if (m_sessionFolder.empty())
        return false;
    return m_steps.Start([this](unsigned id) { m_prompt.ShowMessage(id); });
}

bool CVadroApp::StopUserSession()
{
    m_steps.Stop();
    return true;
}

// Gives the profile the values by which the network knows it. It runs right after the settings are
// registered, so the later steps that hand the settings to the network services find them
// complete.
void CVadroApp::InitUserIdentity()
{
    // The global values win: each session start writes them over the profile's own. A global value
    // that cannot be read leaves the profile's as it is.
    for (const char* name : {"MachineGUID", "NetworkDirectoryURL", "ServerURL"}) {
        std::string value;
        if (m_globalSettings.GetString(name, value))
            m_userSettings.SetString(name, value, false);
    }
    std::string localGuid;
    // Made once per profile and flushed at once, so the id stays the same from one session to the
    // next.
    if (!m_userSettings.GetString("LocalClientGUID", localGuid)) {
        GuidKey key;
        key.SetTextOrNew(nullptr);
        m_userSettings.SetString("LocalClientGUID", key.c_str(), false);
        m_userSettings.Flush();
    }
    m_userSettings.SetString("OnlineStatus", "0000", false);
    std::string publicKey;
    // A stored public key means the pair exists. Otherwise both halves are replaced together,
    // because a new public key would not match an older private one.
    if (!m_userSettings.GetString("PublicKey", publicKey)) {
        std::string privateKey;
        RsaGenerateKeyPair(1024, privateKey, publicKey);
        m_userSettings.SetString("PrivateKey", privateKey, false);
        m_userSettings.SetString("PublicKey", publicKey, false);
    }
}

bool CVadroApp::CreateCacheFolders()
{
    const std::filesystem::path root = std::filesystem::path(m_sessionFolder) / "PCache";
    // The folders are made below the root, so they are tried only when the root has been accepted;
    // either failure ends the session start.
    return MediaFileCache_SetRoot((root / "").string()) != 0 && MediaFileCache_CreateFolders();
}

// Installs more than the watermark cache: the album pickers, the contact notifier, the options
// dialogs, the transcoding page and the prompter become current here too. It needs the live
// collections, two of which it looks up, and CloseUserSettings undoes it. An early return further
// down leaves these installed and skips just the purge and the samples.
void CVadroApp::InitWatermarkCache(const std::string& userDataFolder)
{
    std::string machineGuid;
    (void)m_globalSettings.GetString("MachineGUID", machineGuid);
    m_watermarkHost = std::make_unique<CWatermarkAlbumHost>(m_userSettings, m_sessionGuid, machineGuid);
    m_watermarkHostCurrent = std::make_unique<CurrentInstance<IWatermarkAlbumHost>::Scope>(*m_watermarkHost);
    m_albumPickers = std::make_unique<CAlbumFilePickers>(GetLiveCollection(LiveCollectionSlot::PickerFiles),
                                                         GetWatermarkPickers());
    m_albumPickersCurrent = std::make_unique<CurrentInstance<IWatermarkPickers>::Scope>(*m_albumPickers);
    m_albumNotifierCurrent = std::make_unique<CurrentInstance<IAlbumContactNotifier>::Scope>(m_albumNotifier);
    m_optionsDialogsCurrent = std::make_unique<CurrentInstance<IOptionsDialogs>::Scope>(m_optionsDialogs);
    // "Media Streams" marks the files the thumbnail view shows when the speed changes.
    (void)SetOptionPageFactory(COptsDlg::kPageTranscode, [](CLiveOption& options) -> std::unique_ptr<COptionDialog> {
        return std::make_unique<COptionDialog_Transcode>(options, GetLiveCollection(LiveCollectionSlot::ThumbnailFiles));
    });
    m_prompter = std::make_unique<CPrompter>(m_promptView, &m_userSettings);
    m_prompterCurrent = std::make_unique<CurrentInstance<CPrompter>::Scope>(*m_prompter);

    const std::filesystem::path cache = std::filesystem::path(userDataFolder) / "wmCache";
    (void)MakeFolder(cache);
    // The folder is set before the purge below, which works on it.
    WatermarkCache::Instance().SetFolder(cache.string());
    CWatermarkManager& manager = GetWatermarkManager();
    // A list that cannot be read stays empty: pictures then go unmarked
    // rather than not at all, and the purge below keeps every file.
    if (manager.Load() == 0)
        return;
    WatermarkCache::Instance().Purge();
    // Stays 0 when the option cannot be read, and the samples are then added.
    std::uint32_t created = 0;
    (void)m_userSettings.GetDWORD("WatermarkSamplesCreated", created);
    if (created != 0)
        return;
    manager.AddSamples();
    manager.Save();
    // Set after the list has been saved, so a run that ended before this point adds the samples at
    // the next start. Once it is set, samples the member has deleted do not come back.
    m_userSettings.SetDWORD("WatermarkSamplesCreated", 1, true);
}

// Puts the stored contacts back to a starting status, since what an earlier session knew about
// them no longer holds.
void CVadroApp::ResetContactStatus()
{
    CBaseCollection* const contacts = GetLiveCollection(LiveCollectionSlot::Contacts);
    if (contacts && DB_FetchContactsNow(contacts)) {
        std::vector<CLiveObject*> objects;
        contacts->GetObjects(objects);
        for (CLiveObject* object : objects) {
            auto* contact = dynamic_cast<CLiveContactObject*>(object);
            CT_ContactBaseInfo* const record = contact ? contact->GetTableRecord() : nullptr;
            if (record) {
                record->StatusFlag.SetValue("0000");
                // One relation value is also turned back: "0005" becomes "0001", and other values
                // stay as they are.
                if (record->ThemToMeTypeFlag.GetValue() == "0005")
                    record->ThemToMeTypeFlag.SetValue("0001");
                (void)DB_UpdateContactInfo(record);
            }
            // Stands outside the test for a record, so that objects which are no contacts are
            // released too.
            object->Release();
        }
    }
    // Runs even when the contacts could not be fetched, as the built-in albums do not depend on
    // them.
    m_services.EnsureBuiltInAlbums();
}

void CVadroApp::AddIgnoredFolderPresets()
{
    constexpr const char* kMarker = "IgnoredPresetsAdded";
    // Registered without a default, so that the read below fails until the marker has been
    // written. What counts is that a value exists, not which number it holds.
    m_userSettings.Register(kMarker, "RunOnce", CLiveOption::OPTION_DWORD, 0);
    std::uint32_t added = 0;
    if (m_userSettings.GetDWORD(kMarker, added))
        return;
    // Written before the folders are added: a folder that fails now is not tried again at the next
    // start, and one the member takes off the list later stays off.
    m_userSettings.SetDWORD(kMarker, 1, false);
    for (const int id : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_COMMON_PROGRAMS,
                         CSIDL_INTERNET_CACHE, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES}) {
        std::string folder;
        std::string pathGuid;
        // A folder this system does not have, or one without a path id, is passed over and the
        // others are still added.
        if (GetSpecialFolder(id, folder) && DB_GetPathGuid(folder, pathGuid) && !pathGuid.empty())
            (void)DB_AddOneIgnored(pathGuid);
    }
}

// The plug-ins are loaded before the decoder and the file types are made current, so whoever asks
// for them finds the loaded set. The two are withdrawn at different times: the types before the
// unloading, the decoder with the databases.
void CVadroApp::LoadSessionImagePlugins()
{
    LoadImagePlugins(m_globalSettings, m_userSettings);
    m_pluginPicturesCurrent = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(m_pluginPictures);
    m_pluginTypesCurrent = std::make_unique<CurrentInstance<IPluginFileTypes>::Scope>(GetLoadedPluginTypes());
}

void CVadroApp::ClearSessionData()
{
    m_services.ClearSearchResults();
    CLiveCollectionManager* const manager = CLiveCollectionManager::GetInstance();
    CBaseCollection* const albums = GetLiveCollection(LiveCollectionSlot::ContactAlbums);
    if (!manager || !albums)
        return;
    // The keys are copied into a list of their own before anything is deleted. The two built-in
    // albums are added by hand.
    std::vector<std::string> keys;
    albums->GetKeyList(keys);
    keys.emplace_back(kPublicFilesAlbumGuid);
    keys.emplace_back(kPrivateFilesAlbumGuid);
    // A key without a collection gives a null pointer, and deleting null does nothing.
    for (const std::string& key : keys)
        delete manager->FindCollection(key.c_str());
}

// Chooses the base folder in three stages: the program's own home when PROJECTTULK_HOME is set,
// then a non-empty XDG_CONFIG_HOME, then ".config" below HOME. With just HOME set to "/home/u" the
// result is "/home/u/.config/autostart/projecttulk.desktop"; without HOME the path starts at
// "/.config".
std::string CVadroApp::AutostartFile()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (std::getenv("PROJECTTULK_HOME"))
        base = platform::ConfigFolder();
    else if (configHome && *configHome)
        base = configHome;
    else
        base = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / ".config";
    return (base / "autostart" / "projecttulk.desktop").string();
}

// Makes the autostart entry agree with the member's setting whenever a session stops.
void CVadroApp::UpdateRunAtStartup()
{
    std::uint32_t startWithSystem = 0;
    const std::filesystem::path file = AutostartFile();
    std::error_code error;
    // An unreadable setting counts as off. Removing a file that does not exist is no error, so
    // this can be repeated.
    if (!m_userSettings.GetDWORD("StartWithWindows", startWithSystem) || startWithSystem == 0) {
        std::filesystem::remove(file, error);
        return;
    }
    // The link names the program that is running, so the entry follows it when it has been moved.
    // If the link cannot be read, an existing entry is left as it was.
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (program.empty())
        return;
    // The desktop entry's Exec quoting: a quoted argument escapes '"', '`', '$' and '\'.
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += "\"";
    (void)MakeFolder(file.parent_path());
    std::ofstream out(file, std::ios::trunc);
    // The argument "/startup" is what InitInstance compares with to make the main window hidden.
    out << "[Desktop Entry]\nType=Application\nName=Project Tulk\nExec=" << quoted << " /startup\n";
}

bool CVadroApp::CreateMainFrame(bool hidden)
{
    if (!m_frame)
        return true; // no window: the loop runs until an exit request
    if (!m_frame->Create(hidden)) {
        PPL_LogPrint(3, "The main window could not be made");
        return false;
    }
    (void)SubscribeNetworkEvents();
    // Reached with a frame whose window has been made; a run without a window does not watch the
    // network.
    return true;
}

bool CVadroApp::SubscribeNetworkEvents()
{
    // One watcher at a time: a second call changes nothing and returns false.
    if (m_networkWatcher)
        return false;
    CNetworkWatcher::Actions actions;
    actions.isOnline = [this] { return m_services.IsOnline(); };
    actions.goOnline = [] { EV_UI_GO_ONLINE.Fire(true); };
    actions.markOffline = [this] { m_services.MarkOffline(); };
    m_networkWatcher = std::make_unique<CNetworkWatcher>(Clock::Real(), m_userSettings, std::move(actions));
    // The source holds a reference to the watcher, so it is made after it and
    // UnsubscribeNetworkEvents drops it first.
    m_networkSource = std::make_unique<CNetworkInformationSource>(*m_networkWatcher);
    return true;
}

bool CVadroApp::UnsubscribeNetworkEvents()
{
    if (!m_networkWatcher)
        return false;
    m_networkSource.reset();
    m_networkWatcher.reset();
    return true;
}

CDBMaintProgressDlg::Services CVadroApp::MaintenanceServices()
{
    CDBMaintProgressDlg::Services services;
    services.syncImageDispatch = [] { return SyncImageDispatch(); };
    // Read when the maintenance asks, not when the services are put together, so a changed avatar
    // is seen. Empty text means there is none.
    services.avatarFileGuid = [this] {
        std::string avatar;
        (void)m_userSettings.GetString("AvatarFileGUID", avatar);
        return avatar;
    };
    return services;
}

// Takes a command line handed over by another process, and also the invitation file that
// InitInstance found on its own. A null pointer is treated as empty text.
void CVadroApp::OnCommandLine(const char* commandLine)
{
    std::string text = commandLine ? commandLine : "";
    PPL_LogPrint(1, "Command line: \"%s\"", text.c_str());
    // A start by the autostart entry must not push the window in front of the user; any other
    // command line, even an empty one, brings it forward.
    if (text != "/startup" && m_frame && m_frame->Exists())
        m_frame->BringToFront();
    (void)HandleCommandLineText(text, true);
}

// Returns true just when the text names an invitation file that still has to be opened; the caller
// then passes the same text to OnCommandLine.
bool CVadroApp::HandleCommandLine(const std::string& commandLine)
{
    if (commandLine != "/startup" && m_frame && m_frame->Exists())
        m_frame->BringToFront();
    return HandleCommandLineText(commandLine, false);
}

void CVadroApp::OnExitRequest()
{
    // With a window the request takes the ordinary way out, so the session is stopped step by
    // step.
    if (m_frame && m_frame->Exists()) {
        m_frame->CloseForExit();
        return;
    }
    // Before the main window there may be no loop of ours to leave: start-up
    // runs its dialogs' own loops, where a quit is lost. The process ends
    // now, as the settings it has so far.
    PPL_LogPrint(1, "Exit requested");
    // _Exit runs no destructors and does not flush open streams, so the global settings and the
    // output streams are written out by hand first.
    m_globalSettings.Flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void CVadroApp::SwitchUser()
{
    // When the window refuses to close, nothing has been changed yet and the present session goes
    // on.
    if (m_frame && m_frame->Exists() && !m_frame->Close())
        return;
    (void)UnsubscribeNetworkEvents();
    if (m_sessionStarted)
        StopUserSession();
    std::string clientGuid;
    // The old session is gone by now, so cancelling the choice cannot lead back to it and ends the
    // program instead.
    if (!m_prompt.ChooseUserProfile(clientGuid, true)) {
        QCoreApplication::quit();
        return;
    }
    m_globalSettings.SetString("LastClientGUID", clientGuid, false);
    m_globalSettings.Flush();
    // CreateMainFrame is tried only after the session has started; if either fails, the program
    // ends.
    if (!StartUserSession(clientGuid) || !CreateMainFrame(false))
        QCoreApplication::quit();
}

// Sorts a command line into folder, invitation file or neither. A folder is added whatever
// openPackage says. For an invitation file the flag decides: false merely reports it by returning
// true, true opens it and returns false. So the result means "still to be opened" and not success.
bool CVadroApp::HandleCommandLineText(const std::string& commandLine, bool openPackage)
{
    // Every quote at either end goes: a shell or launcher may double them.
    std::string text;
    // For ""a.zro"" the first other character is at 2 and the last at 6, so five characters
    // remain: a.zro. A text of nothing but quotes stays empty.
    if (const std::size_t first = commandLine.find_first_not_of('"'); first != std::string::npos)
        text = commandLine.substr(first, commandLine.find_last_not_of('"') - first + 1);
    std::error_code error;
    if (!text.empty() && std::filesystem::is_directory(text, error)) {
        if (m_frame && m_frame->Exists())
            m_frame->AddFolder(text);
        return false;
    }
    const std::string name = std::filesystem::path(text).filename().string();
    // The last dot counts and the case does not: "trip.v2.Zro" ends in ".ZRO" and is accepted.
    // "/startup" has no dot and ends here with false.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || Upper(name.substr(dot)) != ".ZRO")
        return false;
    if (!openPackage)
        return true;
    OpenInvitationFile(text);
    return false;
}

void CVadroApp::OpenInvitationFile(const std::string& path)
{
    // A true result is the case in which the member opened an invitation of their own, and it is
    // the one that needs a message here.
    if (m_services.OpenPackageFile(path))
        m_prompt.ShowMessage(IDS_OWN_INVITE);
}

void CVadroApp::MigrateOldUserDataOnce()
{
    // Both this start value and the one after a failed read say "done", so nothing is moved when
    // the store cannot be read.
    std::uint32_t migrated = 1;
    if (!m_globalSettings.GetDWORD("MigratedOldUserData15_to_20", migrated))
        migrated = 1;
    if (migrated != 0)
        return;
    // The data of version 1.5 is tried first; the older product's data is looked at only when that
    // converted no profile.
    bool converted = MigrateOldUserData(Version15RootKey, IDS_DATABASE_FOLDER, Version15GlobalKey);
    if (!converted)
        converted = MigrateOldUserData(TamselRootKey, IDS_OLD_PRODUCT_DATABASE_FOLDER, TamselGlobalKey);
    // A conversion that failed is tried again at the next start; a profile
    // whose new database exists counts as done.
    if (converted || m_migrationFailures == 0)
        m_globalSettings.SetDWORD("MigratedOldUserData15_to_20", 1, false);
}

// Goes through the accounts of one old product key and returns true when at least one database was
// converted. An old key that cannot be opened is not counted as a failure, since there is nothing
// to move.
bool CVadroApp::MigrateOldUserData(const std::string& oldRoot, unsigned databaseLevelId,
                                   const std::string& oldGlobalKey)
{
    CLiveOption rootStore;
    if (!rootStore.Open(oldRoot, nullptr))
        return false;
    bool converted = false;
    for (const std::string& oldGuid : ListLocalAccounts(oldRoot)) {
        if (oldGuid.empty())
            continue;
        // The settings are copied even for a profile whose database is not converted. Repeating
        // this is harmless to the profile's own values, because those already stored are kept.
        CopyOldRegistrySettings(oldGuid, GetUserSettingsKey(oldGuid), oldRoot, oldGlobalKey);
        if (MigrateOldDatabase(oldGuid, databaseLevelId))
            converted = true;
    }
    return converted;
}

void CVadroApp::CopyOldRegistrySettings(const std::string& oldGuid, const std::string& newKey,
                                        const std::string& oldRoot, const std::string& oldGlobalKey)
{
    CLiveOption oldStore;
    CLiveOption newStore;
    // The old key uses the id as it was listed, while newKey has it in upper case. Unless both
    // stores open, nothing is copied.
    if (!oldStore.Open(oldRoot + "\\" + oldGuid, nullptr) || !newStore.Open(newKey, nullptr))
        return;
    CLiveOption oldGlobal;
    if (oldGlobal.Open(oldGlobalKey, nullptr)) {
        // Unlike the profile's values below, these replace what the global store holds, so the
        // computer goes on under its old MachineGUID instead of the one settled at this start.
        for (const char* name : {"MachineGUID", "ProductCode", "DefaultUser"}) {
            oldGlobal.Register(name, kGlobal, CLiveOption::OPTION_STRING, 0);
            std::string value;
            if (oldGlobal.GetString(name, value))
                m_globalSettings.SetString(name, value, false);
        }
    }
    // The values, each in the type this version keeps it in; a value that
    // this version's store holds already is left alone, and an old value of
    // another type is skipped.
    using Type = CLiveOption::OptionType;
    struct OldValue {
        const char* section;
        const char* name;
        Type type;
    };
    constexpr Type D = CLiveOption::OPTION_DWORD;
    constexpr Type S = CLiveOption::OPTION_STRING;
    constexpr Type B = CLiveOption::OPTION_BINARY;
    // Each name must have the section and type it is registered with in the settings schema,
    // otherwise the new store does not find the copied value.
    static constexpr OldValue kValues[] = {
        {"Application", "StartWithWindows", D}, {"Application", "AutoLogin", D},
        {"Application", "ChatTimestamp", D},    {"Application", "PlaySounds", D},
        {"Application", "PendingServerCoupons", S}, {"Application", "ThumbStyle", D},
        {"Application", "InboxSignalInvite", D}, {"Application", "ExitToTray", D},
        {"Application", "DefaultLocalPreview", D}, {"Application", "AlbumScanAdult", D},
        {"Application", "AutoAwayTime", D},     {"Application", "SetAutoAway", D},
        {"Application", "InboxSignalContact", D}, {"Application", "ThumbStyleChooser", D},
        {"Application", "LastAlbumCounter", D}, {"Application", "ShutdownWhileOnlineConfirm", D},
        {"Images", "DefaultDownloadSize", D},   {"Images", "DefaultImageRating", D},
        {"Images", "ShowAdultContent", D},      {"Images", "ImageSelectMinSize", D},
        {"Network", "LocalClientGUID", S},      {"Network", "ClientGUID", S},
        {"Network", "MachineGUID", S},          {"Network", "SearchLocalNetwork", D},
        {"Network", "UseUPNPPortForwarding", D}, {"Profile", "Username", S},
        {"Profile", "ISOLanguage", S},
        {"Profile", "ISOCountry", S},           {"Profile", "ScreenName", S},
        {"Profile", "EmailAddress", S},         {"Profile", "UserBirthday", B},
        {"Profile", "UserBirthdaySet", D},      {"Profile", "UserBio", S},
        {"Profile", "UserCountry", S},          {"Profile", "PublicKey", S},
        {"Profile", "UserGender", D},           {"Profile", "UserCity", S},
        {"Profile", "PrivateKey", S},           {"Profile", "UserURL", S},
        {"Profile", "UserFullName", S},         {"Profile", "UserEmail", S},
        {"Profile", "AvatarFileGUID", S},
    };
    for (const OldValue& value : kValues) {
        // Registered in both stores without a default, so that a failed read means that nothing is
        // stored.
        oldStore.Register(value.name, value.section, value.type, 0);
        newStore.Register(value.name, value.section, value.type, 0);
        if (value.type == D) {
            std::uint32_t number = 0;
            // The new store is asked first. With an old AutoLogin of 0 and nothing new, 0 is
            // copied; with a new value of 1 already there, the old one is not even read.
            if (!newStore.GetDWORD(value.name, number) && oldStore.GetDWORD(value.name, number))
                newStore.SetDWORD(value.name, number, false);
        } else if (value.type == S) {
            std::string text;
            if (!newStore.GetString(value.name, text) && oldStore.GetString(value.name, text))
                newStore.SetString(value.name, text, false);
        } else {
            // The size is asked for first so that the buffer can be made to fit before the bytes
            // are read.
            std::uint32_t size = 0;
            if (!newStore.GetBinarySize(value.name, size) && oldStore.GetBinarySize(value.name, size)) {
                std::vector<std::uint8_t> bytes(size);
                if (oldStore.GetBinary(value.name, bytes.data(), size))
                    newStore.SetBinary(value.name, bytes.data(), size, false);
            }
        }
    }
    // The old password goes to the credential store, never into the new file.
    oldStore.Register("Password", "Profile", S, 0);
    newStore.Register("Password", "Profile", S, 0);
    std::string password;
    // A password the new profile has already is kept, and the old one is then not read.
    if (LoadNetworkPassword(newStore).empty() && oldStore.GetString("Password", password))
        (void)StoreNetworkPassword(newStore, password); // a refused one is asked for at the next sign-in
    // This store is separate from m_userSettings, which opens the same key later when the session
    // starts, so the values have to be written out by then.
    newStore.Flush();
}

// Returns true just for a conversion done now. False has two meanings, which m_migrationFailures
// tells apart: nothing to convert leaves it alone, a conversion that went wrong raises it.
bool CVadroApp::MigrateOldDatabase(const std::string& oldGuid, unsigned databaseLevelId)
{
    const std::filesystem::path oldFolder = platform::DataFolder() / LoadText(IDS_PRODUCT_FOLDER)
                                            / LoadText(databaseLevelId) / "02" / Upper(oldGuid);
    std::error_code error;
    if (!std::filesystem::is_directory(oldFolder, error))
        return false;
    // GetUserDataFolder makes the new folder, so its existence proves nothing; the database file
    // inside is what shows that the profile was converted before.
    const std::string newFolder = GetUserDataFolder(oldGuid);
    if (newFolder.empty() || std::filesystem::exists(std::filesystem::path(newFolder) / "QORV_20.DB", error))
        return false;
    // The conversion builds the new main database itself, all or nothing; a
    // failed one leaves none, so a later start tries again.
    if (ConvertOldDatabase(oldGuid, (oldFolder / "").string(), newFolder) == 1)
        return true;
    ++m_migrationFailures;
    return false;
}

void CVadroApp::OnAppAbout()
{
    // The second argument runs when the dialog asks for the acknowledgements; they open as a
    // dialog of their own while this one is still on the screen.
    CAboutDlg about(QString::fromStdString(LoadText(IDS_ABOUT_VERSION)), [] {
        CAckDlg acknowledgements(nullptr);
        acknowledgements.exec();
    });
    about.exec();
}

// Empty text means that the program's folder is not known, and ShowHelp then does nothing.
std::string CVadroApp::HelpFile()
{
    std::string folder;
    if (!GetModuleFolder(folder))
        return {};
    return folder + "help/index.html";
}

void CVadroApp::OnHelp()
{
    ShowHelp(HelpFile());
}

void CVadroApp::ShowHelp(const std::string& file)
{
    // The system's own viewer is tried first; the built-in window is made only when that fails.
    if (file.empty() || OpenDocument(file))
        return;
    // No program to open it with: the program's own page view shows it.
    if (!m_helpWindow)
        m_helpWindow = std::make_unique<CHelpWindow>();
    // The window is made once and loads the file again on each request. A file that cannot be read
    // is logged, and the window is not brought up.
    if (!m_helpWindow->ShowFile(file)) {
        PPL_LogPrint(2, "The help file %s cannot be read", file.c_str());
        return;
    }
    m_helpWindow->show();
    // The window may be open already behind others, where show alone would change nothing the user
    // can see.
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}
