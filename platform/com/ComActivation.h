#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <cstdint>
#include <functional>
#include <string>

// Making COM objects from their registration. Classes are registered under
// HKEY_LOCAL_MACHINE "SOFTWARE\Classes" (where Windows keeps HKCR):
// CLSID\{clsid}\InprocServer32 names the shared library of an in-process
// server, CLSID\{clsid}\LocalServer32 the program of a local server, and
// <ProgID>\CLSID the class id of a ProgID. There are no apartments: objects
// that several threads call guard themselves.
namespace platform {

inline constexpr const char* kClassesRoot = "SOFTWARE\\Classes";

// Looks the ProgID up. CO_E_CLASSSTRING when it is not registered or its
// class id is not readable; E_INVALIDARG for a null ProgID or out pointer.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// The text a class is registered with for a context: the library of its
// in-process server (CLSCTX_INPROC_SERVER) or the program of its local
// server (CLSCTX_LOCAL_SERVER). False when it has none.
[[nodiscard]] bool GetRegisteredServer(REFCLSID clsid, std::uint32_t context, std::string& server);

// Makes an object of a registered class and asks it for `iid`. An
// in-process server is loaded once (dlopen) and kept loaded for the rest of
// the process; its DllGetClassObject gives the class factory. With
// CLSCTX_LOCAL_SERVER allowed and no in-process server registered, the
// local-server activator (below) is asked. REGDB_E_CLASSNOTREG when the class
// is not registered for the allowed contexts, CO_E_DLLNOTFOUND when the
// library cannot be loaded, CO_E_ERRORINDLL when it lacks the export.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object);

// The seam for local servers: a function that starts or reaches the program
// registered as LocalServer32 and answers the object. None is installed at
// first; installing an empty function removes it.
using LocalServerActivator =
    std::function<HRESULT(REFCLSID clsid, const std::string& command, REFIID iid, void** object)>;
void SetLocalServerActivator(LocalServerActivator activator);

} // namespace platform
