#pragma once

#include "media/plugins/PluginContract.h"
#include "platform/com/ComPtr.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The host of media plug-ins: loads one instance of every plug-in listed in
// the registry that offers the whole contract, finds the plug-in for a file
// or a target, makes per-use instances, and makes the host objects handed
// to plug-ins. Plug-ins are asked in the order of their ProgIDs (VarBstrCmp).
//
// Safe from any thread: the loaded set, the instance cache and the caching
// depth are guarded by one lock, and plug-ins are called outside it, on a
// snapshot of the set. A C++ exception out of a plug-in is caught here and
// counts as a failed call (E_UNEXPECTED); a crash inside a plug-in is not
// contained.
class ComPluginManager {
public:
    ComPluginManager();
    ~ComPluginManager();
    ComPluginManager(const ComPluginManager&) = delete;
    ComPluginManager& operator=(const ComPluginManager&) = delete;

    // Replaces the loaded set by the plug-ins listed below HKEY_LOCAL_MACHINE
    // `registryKey`. E_FAIL when the key cannot be opened.
    platform::HRESULT LoadAll(const std::string& registryKey);
    // Shuts every loaded plug-in down and forgets it; the cache stays.
    platform::HRESULT UnloadAll();
    platform::HRESULT GetPluginCount(unsigned* count) const;
    // The index-th loaded plug-in in key order, with a reference added.
    platform::HRESULT GetPluginAt(unsigned index, platform::IUnknown** plugin) const;
    // Every extension the loaded plug-ins list (without the dot), upper-cased
    // as FoldName does, plug-in after plug-in in key order (GetPluginCount,
    // GetPluginAt); a plug-in that fails a step lists nothing. The program
    // reads the lists once per load (LoadedPluginTypes) and answers whether a
    // plug-in takes an extension from them, so that listing a folder never
    // calls into a plug-in.
    std::vector<std::string> ListExtensions() const;
    // The loaded instance that handles the file.
    platform::HRESULT FindPluginForFile(platform::LPCWSTR path, platform::IUnknown** plugin);
    // Per-use instances; inside a caching window the same path gives the same instance.
    platform::HRESULT CreatePluginForFile(platform::LPCWSTR path, platform::IUnknown** plugin);
    platform::HRESULT CreatePluginForTarget(platform::LPCWSTR path, platform::IUnknown* target,
                                            platform::IUnknown** plugin);
    platform::HRESULT CreatePluginForSource(IFileSource* source, platform::IUnknown* target,
                                            platform::IUnknown** plugin);
    platform::HRESULT BeginCaching();
    platform::HRESULT EndCaching();
    // The host objects get the manager's callback when they are made.
    platform::HRESULT CreateFileSource(platform::LPCWSTR path, platform::IUnknown** source);
    platform::HRESULT CreateRgbaDestination(std::int32_t width, std::int32_t height,
                                            platform::IUnknown** destination);

private:
    using Entry = std::pair<std::u16string, platform::ComPtr<IPlugin>>;
    // Answers the plug-in's verdict in `yes`; a failure ends the search.
    using Test = std::function<platform::HRESULT(IDataHandler& handler, bool& yes)>;

    static Test SupportsFile(platform::LPCWSTR path);
    std::vector<Entry> Snapshot() const;
    // The first loaded plug-in that the test accepts; E_FAIL when none.
    platform::HRESULT Search(const Test& test, Entry& found) const;
    platform::HRESULT MakeInstance(const std::u16string& progId, platform::ComPtr<IPlugin>& instance);
    // A per-use instance of the plug-in the test finds, through the cache
    // when `cacheKey` is given.
    platform::HRESULT CreateFor(const std::u16string* cacheKey, const Test& test, platform::IUnknown** plugin);

    mutable std::mutex m_lock;
    std::map<std::u16string, platform::ComPtr<IPlugin>, platform::BstrLess> m_loaded;
    std::map<std::u16string, platform::ComPtr<IPlugin>, platform::BstrLess> m_cache;
    int m_cachingDepth = 0;
    platform::ComPtr<IAppCallback> m_callback;
};

// The process-wide manager, made on first call (null when it cannot be made).
ComPluginManager* GetComPluginManager();
// Unloads and destroys it; a later GetComPluginManager makes a new one.
void DestroyComPluginManager();
