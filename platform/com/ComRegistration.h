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

// The file of the shared library or program that holds `address` (a
// function of the caller's own module); false when it cannot be told.
[[nodiscard]] bool ModulePathOf(const void* address, std::string& path);

} // namespace platform
