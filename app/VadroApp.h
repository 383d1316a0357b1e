#pragma once

#include "app/OptionFilter.h"
#include "core/LiveOption.h"

#include <string>

// The application object. For now it brings up and takes down the
// process-wide services that exist: the log (with its console handler), the
// "Global" settings store and the machine id. The per-user session, the
// network core and the windows join it later.
class CVadroApp {
public:
    CVadroApp() = default;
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
    // Flushes and closes what InitProcessServices opened; safe to call when
    // nothing was started.
    void ShutdownApplication();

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
};
