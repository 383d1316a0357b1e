#include "app/VadroApp.h"

#include "core/Check.h"
#include "core/Guid.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "imaging/UserSession.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "media/plugins/ImagePlugins.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kGlobal = "Global";

std::string LoadText(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

} // namespace

CVadroApp::CVadroApp() = default;

CVadroApp::~CVadroApp()
{
    ShutdownApplication();
}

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

bool CVadroApp::InitProcessServices()
{
    // The console log handler is in place from the first log call on; the
    // log window replaces it once the windows exist.
    (void)RegisterGlobalSettings(); // a store that cannot open leaves callers on their defaults
    ReadProductCode();
    return true;
}

bool CVadroApp::RegisterGlobalSettings()
{
    if (!m_globalSettings.Open(ProductRootKey, &m_optionFilter))
        return false;

    auto kept = [this](const char* name, CLiveOption::OptionType type) {
        m_globalSettings.Register(name, kGlobal, type, 0);
    };
    kept("MachineGUID", CLiveOption::OPTION_STRING);
    m_globalSettings.RegisterString("ProductCode", kGlobal, "", true);
    m_globalSettings.RegisterString("NetworkDirectoryURL", kGlobal, LoadText(IDS_DEFAULT_DIRECTORY_URL), true);
    m_globalSettings.RegisterString("ServerURL", kGlobal, LoadText(IDS_DEFAULT_SERVER_URL), true);
    m_globalSettings.RegisterString("DefaultUser", kGlobal, "", true);
    m_globalSettings.RegisterDWORD("MigratedOldUserData15_to_20", kGlobal, 0, true);
    kept("LastClientGUID", CLiveOption::OPTION_STRING);
    kept("InviteSenderUsername", CLiveOption::OPTION_STRING);
    kept("InviteSenderAlias", CLiveOption::OPTION_STRING);
    kept("InitialInviteLocation", CLiveOption::OPTION_STRING);
    kept("ImagePluginDir", CLiveOption::OPTION_STRING);

    SettleMachineGuid();

    m_globalSettings.RegisterDWORD("MediaPlayerZoomState", kGlobal, 1, true);
    m_globalSettings.RegisterDWORD("MediaPlayerFitVideo", kGlobal, 1, true);
    m_globalSettings.RegisterDWORD("MediaPlayerFitPlayer", kGlobal, 1, true);
    m_globalSettings.RegisterDWORD("MediaPlayerVolume", kGlobal, static_cast<std::uint32_t>(-1500), true);
    m_globalSettings.RegisterDWORD("MediaPlayerMute", kGlobal, 0, true);
    return true;
}

void CVadroApp::SettleMachineGuid()
{
    std::string machineGuid;
    if (m_globalSettings.GetString("MachineGUID", machineGuid))
        return; // also when the stored text is empty

    // An id left by the 1.0 version of the program keeps this computer known.
    CLiveOption oldStore;
    if (oldStore.Open(Version10RootKey, nullptr)) {
        oldStore.Register("MachineGUID", "Network", CLiveOption::OPTION_STRING, 0);
        if (oldStore.GetString("MachineGUID", machineGuid) && !machineGuid.empty()) {
            m_globalSettings.SetString("MachineGUID", machineGuid, false);
            m_globalSettings.Flush();
            return;
        }
    }

    GuidKey key;
    key.SetTextOrNew(nullptr);
    m_globalSettings.SetString("MachineGUID", key.c_str(), false);
    m_globalSettings.Flush();
}

void CVadroApp::ReadProductCode()
{
    m_globalSettings.SetString("ProductCode", "", false);

    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE, ProductMachineKey.c_str(), 0, platform::KEY_READ,
                               &key) != platform::ERROR_SUCCESS)
        return;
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

std::string CVadroApp::GetUserDataFolder(const std::string& clientGuid) const
{
    std::string guid = clientGuid;
    std::ranges::transform(guid, guid.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::filesystem::path folder =
        platform::DataFolder() / LoadText(IDS_PRODUCT_FOLDER) / LoadText(IDS_DATABASE_FOLDER) / DatabaseVersionFolder / guid;
    // The profile holds the member's password and private key.
    std::error_code error;
    if (!platform::CreatePrivateFolder(folder, error))
        return {};
    return (folder / "").string();
}

bool CVadroApp::StartUserSession(const std::string& clientGuid)
{
    if (m_session || clientGuid.empty())
        return false;
    const std::string folder = GetUserDataFolder(clientGuid);
    if (folder.empty())
        return false;
    m_session = CUserSession::Open(folder);
    if (!m_session)
        return false;
    LoadImagePlugins(m_globalSettings);
    std::string machineGuid;
    (void)m_globalSettings.GetString("MachineGUID", machineGuid);
    m_watermarkHost = std::make_unique<CWatermarkAlbumHost>(m_globalSettings, clientGuid, machineGuid);
    m_watermarkHostCurrent = std::make_unique<CurrentInstance<IWatermarkAlbumHost>::Scope>(*m_watermarkHost);
    InitWatermarkCache(folder);
    m_pluginPicturesCurrent = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(m_pluginPictures);
    return true;
}

bool CVadroApp::StopUserSession()
{
    if (m_session)
        UnloadImagePlugins();
    m_watermarkHostCurrent.reset();
    m_watermarkHost.reset();
    // The session's picture threads stop before the plug-in picture decoder goes.
    m_session.reset();
    m_pluginPicturesCurrent.reset();
    return true;
}

void CVadroApp::InitWatermarkCache(const std::string& userDataFolder)
{
    const std::filesystem::path cache = std::filesystem::path(userDataFolder) / "wmCache";
    std::error_code error;
    std::filesystem::create_directories(cache, error);
    WatermarkCache::Instance().SetFolder(cache.string());
    CWatermarkManager& manager = GetWatermarkManager();
    // A list that cannot be read stays empty: pictures then go unmarked
    // rather than not at all, and the purge below keeps every file.
    if (manager.Load() == 0)
        return;
    WatermarkCache::Instance().Purge();
    constexpr const char* kSamplesCreated = "WatermarkSamplesCreated";
    for (const char* name : {"DefaultSmallWatermark", "DefaultMediumWatermark", "DefaultLargeWatermark"})
        if (!m_globalSettings.IsRegistered(name))
            m_globalSettings.RegisterString(name, "Application", "", true);
    if (!m_globalSettings.IsRegistered(kSamplesCreated))
        m_globalSettings.RegisterDWORD(kSamplesCreated, "Application", 0, true);
    std::uint32_t created = 0;
    (void)m_globalSettings.GetDWORD(kSamplesCreated, created);
    if (created != 0)
        return;
    manager.AddSamples();
    manager.Save();
    m_globalSettings.SetDWORD(kSamplesCreated, 1, true);
}

void CVadroApp::ShutdownApplication()
{
    StopUserSession();
    ShutdownImagePlugins();
    if (!m_globalSettings.IsOpen())
        return;
    m_globalSettings.Flush();
    m_globalSettings.Close();
}
