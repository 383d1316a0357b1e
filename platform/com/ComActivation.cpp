/*
 * Finds a class's server in the registry and makes objects through it. A ProgID leads to a class
 * id, the class id to a library path or a program command, and these to a class factory or to the
 * installed activator. Loaded modules and the activator are shared by the whole process under one
 * lock, which is released before the server's export or the activator is called.
 */
#include "platform/com/ComActivation.h"

#include "platform/Registry.h"
#include "platform/com/GuidText.h"
#include "platform/com/WideText.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex g_lock;
std::map<std::string, void*> g_modules; // path -> dlopen handle, never closed
LocalServerActivator g_localServer;

// The default value of a key below the classes root, or false.
bool ReadDefault(const std::string& subKey, std::string& text)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, (std::string(kClassesRoot) + "\\" + subKey).c_str(), 0, KEY_READ,
                     &key)
        != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query has no buffer and only learns the type and size; anything but a non-empty
    // REG_SZ counts as not found.
    bool found = RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && type == REG_SZ && size > 0;
    if (found) {
        std::vector<BYTE> bytes(size);
        found = RegQueryValueEx(key, nullptr, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
        // The stored size may count a closing zero, which is dropped: "ab" and its zero are three
        // bytes and give two characters.
        if (found)
            text.assign(reinterpret_cast<const char*>(bytes.data()), size > 0 && bytes[size - 1] == 0 ? size - 1 : size);
    }
    (void)RegCloseKey(key);
    return found;
}

HRESULT ClassFactoryFromModule(const std::string& path, REFCLSID clsid, IClassFactory** factory)
{
    void* module = nullptr;
    {
        // Held across dlopen so that two threads asking for the same path can't both load and
        // insert it.
        const std::lock_guard guard(g_lock);
        auto found = g_modules.find(path);
        if (found == g_modules.end()) {
            module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module)
                return CO_E_DLLNOTFOUND;
            g_modules.emplace(path, module);
        } else {
            module = found->second;
        }
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    return getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory));
}

} // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    std::string name;
    if (!Utf16ToUtf8(progId, name) || name.empty())
        return CO_E_CLASSSTRING;
    std::string text;
    if (!ReadDefault(name + "\\CLSID", text) || !GuidFromRegistryText(text, *clsid))
        return CO_E_CLASSSTRING;
    return S_OK;
}

bool GetRegisteredServer(REFCLSID clsid, std::uint32_t context, std::string& server)
{
    // The context must be exactly one of the two flags; a combination matches neither and answers
    // false.
    const char* const kind = context == CLSCTX_INPROC_SERVER ? "\\InprocServer32"
        : context == CLSCTX_LOCAL_SERVER                     ? "\\LocalServer32"
                                                             : nullptr;
    return kind && ReadDefault("CLSID\\" + GuidToRegistryText(clsid) + kind, server);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const std::string classKey = "CLSID\\" + GuidToRegistryText(clsid);
    std::string path;
    // An in-process registration wins when both contexts are allowed, and its failure is returned
    // without trying the local server.
    if ((context & CLSCTX_INPROC_SERVER) && ReadDefault(classKey + "\\InprocServer32", path)) {
        IClassFactory* factory = nullptr;
        const HRESULT hr = ClassFactoryFromModule(path, clsid, &factory);
        if (FAILED(hr))
            return hr;
        if (!factory)
            return E_NOINTERFACE;
        const HRESULT created = factory->CreateInstance(outer, iid, object);
        // The factory reference ends here whether or not an object was made.
        factory->Release();
        return created;
    }
    std::string command;
    if ((context & CLSCTX_LOCAL_SERVER) && ReadDefault(classKey + "\\LocalServer32", command)) {
        LocalServerActivator activator;
        {
            const std::lock_guard guard(g_lock);
            // Copied so that the call runs without the lock; the mutex is not recursive, and an
            // activator that came back into this code would otherwise block itself.
            activator = g_localServer;
        }
        if (activator)
            return activator(clsid, command, iid, object);
    }
    return REGDB_E_CLASSNOTREG;
}

void SetLocalServerActivator(LocalServerActivator activator)
{
    const std::lock_guard guard(g_lock);
    g_localServer = std::move(activator);
}

} // namespace platform
