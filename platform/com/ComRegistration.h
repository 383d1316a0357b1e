#pragma once

#include "platform/com/ComTypes.h"

#include <string>

// What an in-process server's DllRegisterServer and DllUnregisterServer do:
// write or remove its class under HKEY_LOCAL_MACHINE "SOFTWARE\Classes".
namespace platform {

// CLSID\{clsid} (default: description) with InprocServer32 (default: the
// module path, "ThreadingModel": threadingModel) and ProgID (default: the
// ProgID), and <ProgID> (default: description) with CLSID (default: the
// class id). SELFREG-style failure: REGDB_E_WRITEREGDB.
HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& progId, const std::string& description,
                             const std::string& modulePath, const std::string& threadingModel);
// Removes both keys; S_OK also when they were not there.
HRESULT UnregisterInprocServer(REFCLSID clsid, const std::string& progId);

// What the registration of a local server (an out-of-process COM server)
// names.
struct LocalServerRegistration {
    CLSID clsid;
    std::string description;       // of the class and its ProgIDs
    std::string progId;            // versioned
    std::string independentProgId; // its CurVer is the versioned one
    GUID appId;
    std::string appName;
    std::string programName; // the AppID's name key, the program's file name
    GUID typeLib;
    std::string typeLibVersion;
    std::string typeLibName;
    std::string programPath; // LocalServer32 and the type library's file
};
// CLSID\{clsid} with ProgID, VersionIndependentProgID, LocalServer32, AppID
// and TypeLib; AppID\{appid} and AppID\<program name>; both ProgIDs;
// TypeLib\{libid}\<version> with its win32 file. REGDB_E_WRITEREGDB on failure.
HRESULT RegisterLocalServer(const LocalServerRegistration& registration);
// Removes every key RegisterLocalServer writes; S_OK also when they were not there.
HRESULT UnregisterLocalServer(const LocalServerRegistration& registration);

// What an installer does with a server it ships. An in-process server: its
// library is loaded by its full path (and stays loaded) and its
// DllRegisterServer, or with `unregister` its DllUnregisterServer, runs;
// CO_E_DLLNOTFOUND when it does not load, CO_E_ERRORINDLL without the export,
// else the export's answer. A local server: its program runs with
// "RegServer" or "UnregServer" and is waited for; CO_E_SERVER_EXEC_FAILURE
// when it cannot be started, E_FAIL when it fails.
HRESULT RegisterServerLibrary(const std::string& path, bool unregister = false);
HRESULT RegisterServerProgram(const std::string& path, bool unregister = false);

// The file of the shared library or program that holds `address` (a
// function of the caller's own module); false when it cannot be told.
[[nodiscard]] bool ModulePathOf(const void* address, std::string& path);

} // namespace platform
