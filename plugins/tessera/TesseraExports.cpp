// The module's exports: its class object, registration and unloading.
#include "media/plugins/PluginContract.h"
#include "platform/Registry.h"
#include "platform/com/ComRegistration.h"
#include "plugins/tessera/TesseraImpl.h"
#include "plugins/tessera/TesseraModule.h"

#include <string>

using namespace platform;

namespace {

constexpr char kClassDescription[] = "TesseraImpl Class";
constexpr char kPluginDescription[] = "Direct Show Media Plugin";

// The one class object; it lives with the module.
class TesseraFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* plugin = new tessera::TesseraImpl;
        const HRESULT hr = plugin->QueryInterface(iid, object);
        plugin->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            tessera::LockModule();
        else
            tessera::UnlockModule();
        return S_OK;
    }
};

TesseraFactory g_factory;

bool SetString(HKEY parent, const std::string& subkey, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(parent, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool written = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1))
        == ERROR_SUCCESS;
    return RegCloseKey(key) == ERROR_SUCCESS && written;
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == tessera::CLSID_TesseraImpl))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return tessera::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    std::string path;
    if (!ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer), path))
        return E_FAIL;
    if (const HRESULT hr =
            RegisterInprocServer(tessera::CLSID_TesseraImpl, tessera::kProgId, kClassDescription, path, "Apartment");
        FAILED(hr))
        return hr;
    const std::string classes = "SOFTWARE\\Classes\\";
    const std::string clsid = "{011845F7-928C-436C-A17A-B8D1412AAFE2}";
    const std::string independent = classes + tessera::kVersionIndependentProgId;
    const bool written = SetString(HKEY_LOCAL_MACHINE, classes + "CLSID\\" + clsid + "\\VersionIndependentProgID",
                                   nullptr, tessera::kVersionIndependentProgId)
        && SetString(HKEY_LOCAL_MACHINE, independent, nullptr, kClassDescription)
        && SetString(HKEY_LOCAL_MACHINE, independent + "\\CLSID", nullptr, clsid)
        && SetString(HKEY_LOCAL_MACHINE, independent + "\\CurVer", nullptr, tessera::kProgId)
        && SetString(HKEY_LOCAL_MACHINE, std::string(kPluginsKey) + "\\" + tessera::kProgId, "Description",
                     kPluginDescription);
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string(kPluginsKey) + "\\" + tessera::kProgId).c_str());
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE,
                        (std::string("SOFTWARE\\Classes\\") + tessera::kVersionIndependentProgId).c_str());
    return UnregisterInprocServer(tessera::CLSID_TesseraImpl, tessera::kProgId);
}
