#pragma once

#include "app/OptionFilter.h"
#include "app/WatermarkAlbumHost.h"
#include "core/CurrentInstance.h"
#include "core/LiveOption.h"
#include "imaging/PluginPictureService.h"

#include <memory>
#include <string>

class CUserSession;

// The application object. For now it brings up and takes down the
// process-wide services that exist: the log (with its console handler), the
// "Global" settings store and the machine id; and it opens and closes the
// per-user session (the profile's databases and the services on them). The
// network core and the windows join it later.
class CVadroApp {
public:
    CVadroApp();
    ~CVadroApp();
    CVadroApp(const CVadroApp&) = delete;
    CVadroApp& operator=(const CVadroApp&) = delete;

    // Fills the registry path strings from the string table.
    void LoadRegistryPaths();
    // The process-wide set-up, as far as it is built; false ends the program.
    [[nodiscard]] bool InitProcessServices();
    // Opens GlobalSettings and registers the "Global" schema, settling the
    // machine id; false (nothing registered) when the key cannot be opened.
    [[nodiscard]] bool RegisterGlobalSettings();
    // "ProductCode" from the machine key, when it holds one.
    void ReadProductCode();
    // Flushes and closes what InitProcessServices opened, after closing a
    // session that is still open; safe to call when nothing was started.
    void ShutdownApplication();

    // The profile's data folder: the data folder, "Project Tulk", "Project
    // Tulk Database", DatabaseVersionFolder and the client GUID in upper
    // case, each level created when missing; with a trailing separator.
    // Empty when a level cannot be created.
    std::string GetUserDataFolder(const std::string& clientGuid) const;
    // The per-user start as far as it is built: opens the profile's session
    // in its data folder (databases, database and image dispatchers,
    // collection manager, folder watcher). False when a session is open
    // already or a step fails; nothing of the failed start stays up.
    [[nodiscard]] bool StartUserSession(const std::string& clientGuid);
    // The watermark start of a session: the rendering cache folder wmCache
    // in the profile's data folder, the watermark list loaded, renderings
    // of gone watermarks purged, and the sample watermarks made once per
    // profile.
    void InitWatermarkCache(const std::string& userDataFolder);
    // Ends the session in the order the session writes down; true, also
    // when none was open.
    bool StopUserSession();
    bool IsSessionStarted() const { return m_session != nullptr; }

    CLiveOption& GlobalSettings() { return m_globalSettings; }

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

    COptionFilter m_optionFilter;
    CLiveOption m_globalSettings;
    std::unique_ptr<CUserSession> m_session;
    // Pictures through plug-ins, current while the session's plug-ins are loaded.
    PluginPictureService m_pluginPictures;
    std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> m_pluginPicturesCurrent;
    std::unique_ptr<CWatermarkAlbumHost> m_watermarkHost;
    std::unique_ptr<CurrentInstance<IWatermarkAlbumHost>::Scope> m_watermarkHostCurrent;
};
