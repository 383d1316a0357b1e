/*
 * Loads plug-ins through COM, asks them which one takes a file or target, and hands out instances.
 * LoadAll fills m_loaded with one instance per ProgID; Search puts a test to a snapshot of that
 * set, and CreateFor makes a new instance from the ProgID found, going through m_cache while a
 * caching window is open. Locks are held for short looks at the maps, while searching, creating
 * and shutting down happen outside them. The singleton at the end has its own lock.
 */
#include "media/plugins/ComPluginManager.h"

#include "core/text/Guid.h"
#include "media/plugins/AppCallback.h"
#include "media/plugins/FileSource.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/NameFold.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/WideText.h"

#include <memory>
#include <new>

using namespace platform;

namespace {

// Runs a call into plug-in code; an exception becomes E_UNEXPECTED.
template <class Call>
HRESULT Guarded(Call&& call) noexcept
{
    // Plug-in calls go through here so that an exception becomes an ordinary failure code and the
    // caller's loop or cleanup can carry on.
    try {
        return call();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

template <class Interface>
ComPtr<Interface> Query(IUnknown* object, REFIID iid)
{
    ComPtr<Interface> result;
    // A null object or a failed query both give a null pointer, so callers need a single test.
    if (object && FAILED(Guarded([&] { return object->QueryInterface(iid, result.OutVoid()); })))
        result.Reset();
    return result;
}

// Guards g_manager alone; the manager's own maps are under its m_lock.
std::mutex g_singletonLock;
std::unique_ptr<ComPluginManager> g_manager;

} // namespace

ComPluginManager::ComPluginManager() : m_callback(ComPtr<IAppCallback>::Attach(new CAppCallback)) {}

// UnloadAll leaves the cache alone, so its instances are released separately here.
ComPluginManager::~ComPluginManager()
{
    (void)UnloadAll();
    const std::lock_guard guard(m_lock);
    m_cache.clear();
}

// The copied entries hold references, so an instance stays alive for the reader even if UnloadAll
// runs on another thread meanwhile.
std::vector<ComPluginManager::Entry> ComPluginManager::Snapshot() const
{
    const std::lock_guard guard(m_lock);
    return {m_loaded.begin(), m_loaded.end()};
}

// Each subkey name is taken as a ProgID. S_OK says that the key was read and closed, not that a
// plug-in was loaded: an empty key also gives S_OK.
HRESULT ComPluginManager::LoadAll(const std::string& registryKey)
{
    (void)UnloadAll();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, registryKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;
    char name[256] = {};
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyEx overwrites the length with that of the name it returns, so the full buffer
        // size must be set again on each round.
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::u16string progId;
        if (!Utf8ToUtf16(std::string_view(name, length), progId))
            continue;
        ComPtr<IPlugin> plugin;
        const HRESULT hr = Guarded([&] {
            CLSID clsid;
            HRESULT result = CLSIDFromProgID(progId.c_str(), &clsid);
            if (SUCCEEDED(result))
                result = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPlugin, plugin.OutVoid());
            if (FAILED(result) || !plugin)
                return E_FAIL;
            // Three interfaces are required, plus one of IDataHandlerQuery and IDataTransform. The
            // queried pointers are temporaries, released once the check is done.
            const bool complete = Query<IPluginInfo>(plugin.Get(), IID_IPluginInfo)
                && Query<IMediaInfo>(plugin.Get(), IID_IMediaInfo)
                && Query<IDataHandler>(plugin.Get(), IID_IDataHandler)
                && (Query<IDataHandlerQuery>(plugin.Get(), IID_IDataHandlerQuery)
                    || Query<IDataTransform>(plugin.Get(), IID_IDataTransform));
            if (!complete)
                return E_NOINTERFACE;
            // The callback comes before Initialize so that the plug-in already has the host's
            // services while it initializes.
            result = plugin->SetAppCallback(m_callback.Get());
            if (SUCCEEDED(result))
                result = plugin->Initialize();
            return result;
        });
        if (FAILED(hr))
            continue; // a plug-in that cannot take part is left out without a trace
        const std::lock_guard guard(m_lock);
        // Names that BstrLess treats as equal share one slot, and the later plug-in replaces the
        // earlier.
        m_loaded[progId] = std::move(plugin);
    }
    return RegCloseKey(key) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT ComPluginManager::UnloadAll()
{
    std::map<std::u16string, ComPtr<IPlugin>, BstrLess> loaded;
    {
        const std::lock_guard guard(m_lock);
        // The set is taken out under the lock and shut down after it. The mutex is not recursive,
        // so a plug-in calling back into the manager from Shutdown would otherwise block itself.
        // The references go when the local map does, after the last Shutdown.
        loaded.swap(m_loaded);
    }
    for (auto& entry : loaded) {
        IPlugin* const plugin = entry.second.Get();
        (void)Guarded([plugin] { return plugin->Shutdown(); });
    }
    return S_OK;
}

HRESULT ComPluginManager::GetPluginCount(unsigned* count) const
{
    if (!count)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    *count = static_cast<unsigned>(m_loaded.size());
    return S_OK;
}

HRESULT ComPluginManager::GetPluginAt(unsigned index, IUnknown** plugin) const
{
    if (!plugin)
        return E_POINTER;
    *plugin = nullptr;
    const std::lock_guard guard(m_lock);
    // The set can shrink between a caller's GetPluginCount and this call, so a once valid index
    // may fail here; ListExtensions relies on that to stop.
    if (index >= m_loaded.size())
        return E_INVALIDARG;
    *plugin = ComPtr<IPlugin>(std::next(m_loaded.begin(), index)->second).Detach();
    return S_OK;
}

std::vector<std::string> ComPluginManager::ListExtensions() const
{
    std::vector<std::string> listed;
    unsigned plugins = 0;
    (void)GetPluginCount(&plugins); // answers S_OK for a non-null count
    for (unsigned index = 0; index < plugins; ++index) {
        ComPtr<IUnknown> plugin;
        if (FAILED(GetPluginAt(index, plugin.Out())))
            break; // unloaded meanwhile
        const auto handler = Query<IDataHandler>(plugin.Get(), IID_IDataHandler);
        if (!handler)
            continue;
        ComPtr<IDataBag> extensions;
        // S_OK without a bag is treated like a failure, and the plug-in is skipped.
        if (FAILED(Guarded([&] { return handler->GetExtensions(extensions.Out()); })) || !extensions)
            continue;
        std::int32_t count = 0;
        if (FAILED(extensions->GetKeyValueCount(u"EXTENSION", &count)))
            continue;
        for (std::int32_t i = 0; i < count; ++i) {
            VARIANT value;
            // The variant must start out empty: CDataBag::GetKeyValue can answer S_OK without
            // writing it, and VariantClear below would then act on garbage.
            VariantInit(&value);
            std::string text;
            if (SUCCEEDED(extensions->GetKeyValue(u"EXTENSION", i, &value)) && value.vt == VT_BSTR
                && Utf16ToUtf8(value.bstrVal ? value.bstrVal : u"", text))
                listed.push_back(FoldName(text));
            (void)VariantClear(&value);
        }
    }
    return listed;
}

// The first yes in key order wins, and `found` is written in that case alone. A failing test ends
// the whole search with its code instead of moving on to the next plug-in, and a missing
// IDataHandler ends it with E_POINTER.
HRESULT ComPluginManager::Search(const Test& test, Entry& found) const
{
    const std::vector<Entry> loaded = Snapshot();
    if (loaded.empty())
        return E_FAIL;
    for (const auto& entry : loaded) {
        const auto handler = Query<IDataHandler>(entry.second.Get(), IID_IDataHandler);
        if (!handler)
            return E_POINTER;
        bool yes = false;
        if (const HRESULT hr = Guarded([&] { return test(*handler.Get(), yes); }); FAILED(hr))
            return hr;
        if (yes) {
            found = entry;
            return S_OK;
        }
    }
    return E_FAIL;
}

// The test keeps the pointer and not the text, so the path must outlive it; both callers use it up
// before they return.
ComPluginManager::Test ComPluginManager::SupportsFile(LPCWSTR path)
{
    return [path](IDataHandler& handler, bool& yes) {
        VARIANT_BOOL answer = VARIANT_FALSE;
        const HRESULT hr = handler.SupportsFile(path, &answer);
        // Exactly VARIANT_TRUE, which is -1, counts as yes; an answer of 1 is a no.
        yes = answer == VARIANT_TRUE;
        return hr;
    };
}

// Hands out the shared instance from the loaded set, whereas CreatePluginForFile makes a separate
// one.
HRESULT ComPluginManager::FindPluginForFile(LPCWSTR path, IUnknown** plugin)
{
    if (plugin)
        *plugin = nullptr;
    if (!path || !plugin)
        return E_POINTER;
    Entry found;
    const HRESULT hr = Search(SupportsFile(path), found);
    if (FAILED(hr))
        return hr;
    const auto instance = Query<IPlugin>(found.second.Get(), IID_IPlugin);
    if (!instance)
        return E_POINTER;
    *plugin = ComPtr<IPlugin>(instance).Detach();
    return S_OK;
}

// Creates a plug-in by ProgID, gives it the callback and then a new GUID as its instance id.
// Initialize is not called here; LoadAll does that for the loaded instances.
HRESULT ComPluginManager::MakeInstance(const std::u16string& progId, ComPtr<IPlugin>& instance)
{
    std::u16string id;
    if (!Utf8ToUtf16(CreateGuidString(), id))
        return E_FAIL;
    return Guarded([&] {
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPlugin, instance.OutVoid());
        if (SUCCEEDED(hr) && !instance)
            hr = E_NOINTERFACE;
        if (SUCCEEDED(hr))
            hr = instance->SetAppCallback(m_callback.Get());
        if (SUCCEEDED(hr)) {
            BSTR text = SysAllocStringLen(id.data(), static_cast<std::uint32_t>(id.size()));
            hr = text ? instance->SetInstanceID(text) : E_OUTOFMEMORY;
            // The string stays ours whether or not the plug-in accepted it; SysFreeString ignores
            // null.
            SysFreeString(text);
        }
        if (FAILED(hr))
            instance.Reset();
        return hr;
    });
}

// Looks in the cache, then searches and creates without the lock, then stores under a second lock.
// Two threads may both miss on the same key; each returns its own instance and the later store
// stays in the cache.
HRESULT ComPluginManager::CreateFor(const std::u16string* cacheKey, const Test& test, IUnknown** plugin)
{
    if (cacheKey) {
        const std::lock_guard guard(m_lock);
        if (m_cachingDepth > 0) {
            if (const auto cached = m_cache.find(*cacheKey); cached != m_cache.end()) {
                *plugin = ComPtr<IPlugin>(cached->second).Detach();
                return S_OK;
            }
        }
    }
    Entry found;
    if (const HRESULT hr = Search(test, found); FAILED(hr))
        return hr;
    ComPtr<IPlugin> instance;
    if (const HRESULT hr = MakeInstance(found.first, instance); FAILED(hr))
        return hr;
    if (cacheKey) {
        const std::lock_guard guard(m_lock);
        // The depth is tested again because the window may have closed during the search; an
        // instance stored then would linger until a later window ends.
        if (m_cachingDepth > 0)
            m_cache[*cacheKey] = instance;
    }
    *plugin = instance.Detach();
    return S_OK;
}

HRESULT ComPluginManager::CreatePluginForFile(LPCWSTR path, IUnknown** plugin)
{
    if (plugin)
        *plugin = nullptr;
    if (!path || !plugin)
        return E_POINTER;
    const std::u16string key = path;
    return CreateFor(&key, SupportsFile(path), plugin);
}

HRESULT ComPluginManager::CreatePluginForTarget(LPCWSTR path, IUnknown* target, IUnknown** plugin)
{
    if (plugin)
        *plugin = nullptr;
    if (!path || !target || !plugin)
        return E_POINTER;
    // The key is the path alone, as in CreatePluginForFile. Inside one window an instance cached
    // for a path is returned for any target, without running the test.
    const std::u16string key = path;
    return CreateFor(&key,
                     [path, target](IDataHandler& handler, bool& yes) {
                         VARIANT_BOOL transform = VARIANT_FALSE;
                         VARIANT_BOOL stream = VARIANT_FALSE;
                         // Both questions are put even if the first fails, and the first failure
                         // is the one reported. As Search checks the code before the verdict, a
                         // failure in one outweighs a yes from the other.
                         const HRESULT first = handler.CanTransformFile(path, target, &transform);
                         const HRESULT second = handler.CanStreamFile(path, target, &stream);
                         yes = transform == VARIANT_TRUE || stream == VARIANT_TRUE;
                         return FAILED(first) ? first : second;
                     },
                     plugin);
}

HRESULT ComPluginManager::CreatePluginForSource(IFileSource* source, IUnknown* target, IUnknown** plugin)
{
    if (plugin)
        *plugin = nullptr;
    if (!source || !target || !plugin)
        return E_POINTER;
    // A source has no path to serve as a key, so the null turns caching off and each call makes a
    // new instance.
    return CreateFor(nullptr,
                     [source, target](IDataHandler& handler, bool& yes) {
                         VARIANT_BOOL transform = VARIANT_FALSE;
                         VARIANT_BOOL stream = VARIANT_FALSE;
                         const HRESULT first = handler.CanTransformSource(source, target, &transform);
                         const HRESULT second = handler.CanStreamSource(source, target, &stream);
                         yes = transform == VARIANT_TRUE || stream == VARIANT_TRUE;
                         return FAILED(first) ? first : second;
                     },
                     plugin);
}

// Windows nest: after two calls here, the first EndCaching keeps the cache and the second empties
// it.
HRESULT ComPluginManager::BeginCaching()
{
    const std::lock_guard guard(m_lock);
    ++m_cachingDepth;
    return S_OK;
}

HRESULT ComPluginManager::EndCaching()
{
    std::map<std::u16string, ComPtr<IPlugin>, BstrLess> released;
    {
        const std::lock_guard guard(m_lock);
        // An unmatched call leaves the depth at 0 instead of making it negative, which would keep
        // the next window from opening.
        if (m_cachingDepth > 0)
            --m_cachingDepth;
        if (m_cachingDepth == 0)
            released.swap(m_cache);
    }
    // The instances go away here, outside the lock.
    return S_OK;
}

// Until Detach hands the object over, the smart pointer owns it, so a failed Open releases it and
// the caller sees null.
HRESULT ComPluginManager::CreateFileSource(LPCWSTR path, IUnknown** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    auto made = ComPtr<CFileSource>::Attach(new (std::nothrow) CFileSource(m_callback.Get()));
    if (!made)
        return E_OUTOFMEMORY;
    if (const HRESULT hr = made->Open(path); FAILED(hr))
        return hr;
    *source = static_cast<IFileSource*>(made.Detach());
    return S_OK;
}

HRESULT ComPluginManager::CreateRgbaDestination(std::int32_t width, std::int32_t height, IUnknown** destination)
{
    if (!destination)
        return E_POINTER;
    *destination = nullptr;
    auto made = ComPtr<CRgbaDestination>::Attach(new (std::nothrow) CRgbaDestination(m_callback.Get()));
    if (!made)
        return E_OUTOFMEMORY;
    // As with the file source, a failure here releases the object before it was handed out.
    if (const HRESULT hr = made->Allocate(width, height); FAILED(hr))
        return hr;
    *destination = static_cast<IRgbaDestination*>(made.Detach());
    return S_OK;
}

// The lock makes simultaneous first calls share one manager. If the allocation fails, the pointer
// stays null and the next call tries again.
ComPluginManager* GetComPluginManager()
{
    const std::lock_guard guard(g_singletonLock);
    if (!g_manager)
        g_manager.reset(new (std::nothrow) ComPluginManager);
    return g_manager.get();
}

void DestroyComPluginManager()
{
    std::unique_ptr<ComPluginManager> manager;
    {
        const std::lock_guard guard(g_singletonLock);
        // Taken out under the lock but destroyed when the function ends, after the lock is gone,
        // so a plug-in may call GetComPluginManager during Shutdown without blocking itself.
        // Pointers obtained earlier are invalid afterwards.
        manager = std::move(g_manager);
    }
}
