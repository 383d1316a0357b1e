#include "platform/com/ComRegistration.h"

#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/GuidText.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

bool WriteText(const std::string& subKey, const char* valueName, const std::string& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, (std::string(kClassesRoot) + "\\" + subKey).c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool written = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1))
        == ERROR_SUCCESS;
    return RegCloseKey(key) == ERROR_SUCCESS && written;
}

LONG DeleteTree(const std::string& subKey)
{
    const LONG result = RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string(kClassesRoot) + "\\" + subKey).c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

} // namespace

HRESULT RegisterInprocServer(REFCLSID clsid, const std::string& progId, const std::string& description,
                             const std::string& modulePath, const std::string& threadingModel)
{
    const std::string classKey = "CLSID\\" + GuidToRegistryText(clsid);
    const bool written = WriteText(classKey, nullptr, description)
        && WriteText(classKey + "\\InprocServer32", nullptr, modulePath)
        && WriteText(classKey + "\\InprocServer32", "ThreadingModel", threadingModel)
        && WriteText(classKey + "\\ProgID", nullptr, progId) && WriteText(progId, nullptr, description)
        && WriteText(progId + "\\CLSID", nullptr, GuidToRegistryText(clsid));
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterInprocServer(REFCLSID clsid, const std::string& progId)
{
    const bool removed = DeleteTree("CLSID\\" + GuidToRegistryText(clsid)) == ERROR_SUCCESS
        && (progId.empty() || DeleteTree(progId) == ERROR_SUCCESS);
    return removed ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT RegisterLocalServer(const LocalServerRegistration& r)
{
    const std::string clsid = GuidToRegistryText(r.clsid);
    const std::string appId = GuidToRegistryText(r.appId);
    const std::string typeLib = GuidToRegistryText(r.typeLib);
    const std::string classKey = "CLSID\\" + clsid;
    const std::string libKey = "TypeLib\\" + typeLib + "\\" + r.typeLibVersion;
    const bool written = WriteText(classKey, nullptr, r.description)
        && WriteText(classKey + "\\ProgID", nullptr, r.progId)
        && WriteText(classKey + "\\VersionIndependentProgID", nullptr, r.independentProgId)
        && WriteText(classKey + "\\LocalServer32", nullptr, r.programPath)
        && WriteText(classKey, "AppID", appId) && WriteText(classKey + "\\TypeLib", nullptr, typeLib)
        && WriteText("AppID\\" + appId, nullptr, r.appName)
        && WriteText("AppID\\" + r.programName, "AppID", appId)
        && WriteText(r.progId, nullptr, r.description) && WriteText(r.progId + "\\CLSID", nullptr, clsid)
        && WriteText(r.independentProgId, nullptr, r.description)
        && WriteText(r.independentProgId + "\\CLSID", nullptr, clsid)
        && WriteText(r.independentProgId + "\\CurVer", nullptr, r.progId)
        && WriteText(libKey, nullptr, r.typeLibName) && WriteText(libKey + "\\0\\win32", nullptr, r.programPath)
        && WriteText(libKey + "\\FLAGS", nullptr, "0");
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterLocalServer(const LocalServerRegistration& r)
{
    bool removed = true;
    for (const std::string& key :
         {"CLSID\\" + GuidToRegistryText(r.clsid), "AppID\\" + GuidToRegistryText(r.appId),
          "AppID\\" + r.programName, r.progId, r.independentProgId, "TypeLib\\" + GuidToRegistryText(r.typeLib)})
        removed = DeleteTree(key) == ERROR_SUCCESS && removed;
    return removed ? S_OK : REGDB_E_WRITEREGDB;
}

bool ModulePathOf(const void* address, std::string& path)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return false;
    const std::unique_ptr<char, decltype(&std::free)> full(realpath(info.dli_fname, nullptr), &std::free);
    path = full ? full.get() : info.dli_fname;
    return true;
}

} // namespace platform
