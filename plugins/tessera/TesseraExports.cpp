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
constexpr char kAppId[] = "{7CC86BA3-D913-4CC1-A252-EED9BDE2DEEE}";
constexpr char kTypeLib[] = "{453B916B-B11B-4127-A67A-633ACCDE92DE}";

// The one class object; it lives with the module.
class TesseraFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // No AddRef is needed before handing out the pointer, because this object's count is
        // constant.
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object and is never deleted, so references to it aren't counted.
    // Holding one doesn't keep the module loaded either; a client uses LockServer for that.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The plug-in object can't be part of an outer object, so aggregation is refused before
        // anything is made.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* plugin = new tessera::TesseraImpl;
        const HRESULT hr = plugin->QueryInterface(iid, object);
        // After a successful query the caller's reference keeps the object alive. After a failed
        // one nothing else holds it, and this release ends it.
        plugin->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        // Uses the same module lock that each TesseraImpl takes while it lives, so DllCanUnloadNow
        // sees both kinds of use.
        if (lock)
            tessera::LockModule();
        else
            tessera::UnlockModule();
        return S_OK;
    }
};

TesseraFactory g_factory;

// Creates the key if it isn't there and writes one text value; a null `name` writes the key's
// default value.
bool SetString(HKEY parent, const std::string& subkey, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(parent, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr)
        != ERROR_SUCCESS)
        return false;
    // The length includes the terminating null, which REG_SZ data is stored with.
    const bool written = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1))
        == ERROR_SUCCESS;
    // The close comes first in the expression, so the key is closed even when the write failed.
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
    // The factory's QueryInterface decides about `iid` and sets `object` in either case.
    return g_factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // S_FALSE is a success code too, so a caller must compare with S_OK rather than use SUCCEEDED.
    return tessera::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    std::string path;
    // The address of this very function tells which file the module was loaded from, and that path
    // is what gets registered.
    if (!ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer), path))
        return E_FAIL;
    // The basic class registration comes first; the values below add to it and are not tried if it
    // fails.
    if (const HRESULT hr =
            RegisterInprocServer(tessera::CLSID_TesseraImpl, tessera::kProgId, kClassDescription, path, "Apartment");
        FAILED(hr))
        return hr;
    const std::string classes = "SOFTWARE\\Classes\\";
    // The class id as text for the key names. It has to name the same class as CLSID_TesseraImpl,
    // which the registration above and the removal in DllUnregisterServer use.
    const std::string clsid = "{011845F7-928C-436C-A17A-B8D1412AAFE2}";
    const std::string independent = classes + tessera::kVersionIndependentProgId;
    const std::string classKey = classes + "CLSID\\" + clsid;
    const std::string typeLib = classes + "TypeLib\\" + kTypeLib + "\\1.0";
    // The chain stops at the first write that fails. Values written before that stay, and
    // DllUnregisterServer removes their keys.
    const bool written = SetString(HKEY_LOCAL_MACHINE, classKey + "\\VersionIndependentProgID", nullptr,
                                   tessera::kVersionIndependentProgId)
        && SetString(HKEY_LOCAL_MACHINE, classKey, "AppID", kAppId)
        && SetString(HKEY_LOCAL_MACHINE, classKey + "\\TypeLib", nullptr, kTypeLib)
        && SetString(HKEY_LOCAL_MACHINE, classes + "AppID\\" + kAppId, nullptr, "Tessera")
        && SetString(HKEY_LOCAL_MACHINE, classes + "AppID\\Tessera.DLL", "AppID", kAppId)
        && SetString(HKEY_LOCAL_MACHINE, typeLib, nullptr, "TesseraLib")
        && SetString(HKEY_LOCAL_MACHINE, typeLib + "\\0\\win32", nullptr, path)
        && SetString(HKEY_LOCAL_MACHINE, typeLib + "\\FLAGS", nullptr, "0")
        && SetString(HKEY_LOCAL_MACHINE, independent, nullptr, kClassDescription)
        && SetString(HKEY_LOCAL_MACHINE, independent + "\\CLSID", nullptr, clsid)
        && SetString(HKEY_LOCAL_MACHINE, independent + "\\CurVer", nullptr, tessera::kProgId)
        && SetString(HKEY_LOCAL_MACHINE, std::string(kPluginsKey) + "\\" + tessera::kProgId, "Description",
                     kPluginDescription);
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

// Deletes the added keys first and ignores those results, since a key may be absent after a
// partial registration. Only the removal of the class itself decides what is returned.
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string(kPluginsKey) + "\\" + tessera::kProgId).c_str());
    (void)RegDeleteTree(HKEY_LOCAL_MACHINE,
                        (std::string("SOFTWARE\\Classes\\") + tessera::kVersionIndependentProgId).c_str());
    const std::string classes = "SOFTWARE\\Classes\\";
    // Whole trees go, so the type library's version, path and flags keys need no deletes of their
    // own.
    for (const std::string& key : {classes + "TypeLib\\" + kTypeLib, classes + "AppID\\" + kAppId,
                                   classes + "AppID\\Tessera.DLL"})
        (void)RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
    return UnregisterInprocServer(tessera::CLSID_TesseraImpl, tessera::kProgId);
}
