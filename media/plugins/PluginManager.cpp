/*
 * Loads native plug-ins from shared libraries, passes the host's notifications to them and answers
 * their requests. A library enters the table once it exports the three entry points, supports the
 * required codes and has run OnInit; callers then name it by handle. SendPluginNotification fills
 * in the routing fields that a plug-in hands back, and RequestHandler uses them to find the
 * manager and the plug-in's heap. SetAppCallback reaches the plug-ins in the table at that moment,
 * so loading comes before it.
 */
#include "media/plugins/PluginManager.h"

#include "media/plugins/PluginHeap.h"
#include "platform/com/WideText.h"

#include <dlfcn.h>

#include <atomic>
#include <cctype>

namespace {

// Serialises calls into plug-ins that are not thread-safe. Recursive: a
// plug-in's request may lead the host to call a plug-in again on the same thread.
std::recursive_mutex g_pluginLock;

// Judges the text after the last dot: "a.so" and "A.SO" pass, "a.so.1" yields "1" and fails. The
// casts keep tolower defined for bytes above 127.
bool HasSoExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size())
        return false;
    const std::string extension = path.substr(dot + 1);
    return extension.size() == 2 && std::tolower(static_cast<unsigned char>(extension[0])) == 's'
        && std::tolower(static_cast<unsigned char>(extension[1])) == 'o';
}

} // namespace

// Shared by the table and by running calls. The destructor's body closes the library before the
// members are destroyed, so code run by dlclose still finds the plug-in's heap blocks in place.
struct PluginManager::Entry {
    PluginCallbackProc notify = nullptr;
    PluginLifecycleProc onKill = nullptr;
    void* module = nullptr;
    std::unique_ptr<PluginHeap> heap;
    std::atomic<bool> active{false};
    bool threadSafe = false;
    std::mutex killLock; // one OnKill per plug-in

    ~Entry()
    {
        if (module)
            dlclose(module);
    }
};

PluginManager::PluginManager() = default;

PluginManager::~PluginManager()
{
    UnloadAll();
}

int PluginManager::Load(const std::string& path)
{
    if (!HasSoExtension(path))
        return 0;
    auto entry = std::make_shared<Entry>();
    entry->module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!entry->module)
        return 1;
    entry->heap = std::make_unique<PluginHeap>();
    auto onInit = reinterpret_cast<PluginLifecycleProc>(dlsym(entry->module, "OnInit"));
    entry->onKill = reinterpret_cast<PluginLifecycleProc>(dlsym(entry->module, "OnKill"));
    entry->notify = reinterpret_cast<PluginCallbackProc>(dlsym(entry->module, "NotificationProc"));
    if (!onInit || !entry->onKill || !entry->notify)
        return 1; // the entry's destructor unloads the library
    try {
        // These probes run before OnInit, so a plug-in has to answer them uninitialised. Each
        // record starts with param2 at 0, so PS_Ok without a written answer counts as unsupported.
        for (const std::uint32_t code : kRequiredPluginCodes) {
            PluginNotification probe;
            probe.code = PC_IsSupported;
            probe.param1 = code;
            if (entry->notify(&probe) != PS_Ok || probe.param2 == 0)
                return 1;
        }
        onInit();
        entry->active = true;
        // The entry has no handle yet, so the record goes straight to the plug-in. An error status
        // or a zero answer puts its later calls under g_pluginLock.
        PluginNotification threadSafe;
        threadSafe.code = PC_IsThreadSafe;
        threadSafe.host = reinterpret_cast<std::uintptr_t>(this);
        entry->threadSafe = entry->notify(&threadSafe) == PS_Ok && threadSafe.param1 != 0;
    } catch (...) {
        return 1;
    }
    const std::lock_guard guard(m_tableLock);
    m_entries.push_back(std::move(entry));
    return 1;
}

std::uint32_t PluginManager::GetCount() const
{
    const std::lock_guard guard(m_tableLock);
    return static_cast<std::uint32_t>(m_entries.size());
}

std::uint32_t PluginManager::GetHandle(std::uint32_t index) const
{
    return index < GetCount() ? kFirstHandle + index : 0;
}

std::shared_ptr<PluginManager::Entry> PluginManager::EntryOf(std::uint32_t handle) const
{
    const std::lock_guard guard(m_tableLock);
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // handle. With two entries, 4098 gives index 1, while 4099 gives 2 and is refused.
    if (handle < kFirstHandle || handle - kFirstHandle >= m_entries.size())
        return nullptr;
    return m_entries[handle - kFirstHandle];
}

bool PluginManager::IsActive(std::uint32_t handle) const
{
    const auto entry = EntryOf(handle);
    return entry && entry->active;
}

std::int32_t PluginManager::SendPluginNotification(PluginNotification* record, std::uint32_t handle,
                                                   std::uint32_t sessionId)
{
    if (!record)
        return PS_NullRecord;
    if (handle == 0)
        return PS_BadPluginId;
    const bool sessionless = IsSessionlessCode(record->code);
    if (sessionless && sessionId != 0)
        return PS_BadSession;
    record->pluginId = handle;
    record->sessionId = sessionless ? 0 : sessionId;
    record->host = reinterpret_cast<std::uintptr_t>(this);
    // The entry is held for the whole call, so an unload elsewhere cannot pull the library away.
    const auto entry = EntryOf(handle);
    if (!entry)
        return PS_BadPluginId;
    // An inactive plug-in is refused work for a session, but session-less codes still reach it.
    if (!sessionless && sessionId != 0 && !entry->active)
        return PS_PluginInactive;
    if (!entry->notify)
        return PS_Exception;
    std::unique_lock<std::recursive_mutex> lock(g_pluginLock, std::defer_lock);
    if (!entry->threadSafe)
        lock.lock();
    try {
        return entry->notify(record);
    } catch (...) {
        // Kill takes killLock and then g_pluginLock. Waiting for killLock with g_pluginLock still
        // held would reverse that order and could deadlock with a thread already in Kill.
        if (lock.owns_lock())
            lock.unlock();
        (void)Kill(handle);
        return PS_Exception;
    }
}

std::int32_t PluginManager::Kill(std::uint32_t handle)
{
    const auto entry = EntryOf(handle);
    if (!entry)
        return PS_BadPluginId;
    const std::lock_guard guard(entry->killLock);
    // The exchange lets one caller run OnKill; a second waits at killLock until it has returned,
    // then finds active false and answers PS_Ok. Clearing the flag first also turns away new
    // session calls during the shutdown.
    if (entry->active.exchange(false)) {
        std::unique_lock<std::recursive_mutex> lock(g_pluginLock, std::defer_lock);
        if (!entry->threadSafe)
            lock.lock();
        try {
            entry->onKill();
        } catch (...) {
            // A plug-in failing on its way out changes nothing for the host.
        }
    }
    return PS_Ok;
}

std::int32_t PluginManager::Unload(std::uint32_t handle)
{
    // Kill comes before the removal because OnKill may still free blocks through RequestHandler,
    // which finds the heap by the handle in the table.
    const std::int32_t status = Kill(handle);
    if (status != PS_Ok)
        return status;
    // Declared outside the locked block so that, if this is the last reference, dlclose and the
    // heap's destructor run after m_tableLock is released.
    std::shared_ptr<Entry> removed;
    {
        const std::lock_guard guard(m_tableLock);
        if (handle - kFirstHandle >= m_entries.size())
            return PS_BadPluginId;
        removed = std::move(m_entries[handle - kFirstHandle]);
        m_entries.erase(m_entries.begin() + (handle - kFirstHandle));
    }
    // The library and the heap go when the last call that holds the entry ends.
    return status;
}

void PluginManager::UnloadAll()
{
    // Removing the first entry moves the others down, so three plug-ins are all unloaded through
    // handle 4097. A failing Unload ends the loop.
    while (GetCount() > 0 && Unload(kFirstHandle) == PS_Ok) {
    }
}

bool PluginManager::SetAppCallback(PluginCallbackProc callback)
{
    if (!callback || GetCount() == 0)
        return false;
    for (const std::uint32_t code : kHostApplicationCodes) {
        PluginNotification probe;
        probe.code = PC_IsSupported;
        probe.param1 = code;
        if (callback(&probe) != PS_Ok || probe.param2 == 0)
            return false;
    }
    {
        // Stored before it is announced, since a plug-in may send a request while it handles
        // PC_SetAppCallback.
        const std::lock_guard guard(m_tableLock);
        m_appCallback = callback;
    }
    bool all = true;
    for (std::uint32_t index = 0; index < GetCount(); ++index) {
        PluginNotification record;
        record.code = PC_SetAppCallback;
        record.param1 = reinterpret_cast<std::uintptr_t>(&PluginManager::RequestHandler);
        if (SendPluginNotification(&record, GetHandle(index), 0) != PS_Ok)
            all = false;
    }
    return all;
}

std::uint32_t PluginManager::FindPluginByExtension(const char16_t* extension)
{
    if (!extension || !*extension)
        return 0;
    for (std::uint32_t index = 0; index < GetCount(); ++index) {
        const std::uint32_t handle = GetHandle(index);
        // SendPluginNotification would pass this session-less code to an inactive plug-in too, so
        // the skip has to happen here.
        if (!IsActive(handle))
            continue;
        PluginNotification record;
        record.code = PC_IsExtensionSupported;
        record.param1 = reinterpret_cast<std::uintptr_t>(extension);
        if (SendPluginNotification(&record, handle, 0) == PS_Ok && record.param2 == 1)
            return handle;
    }
    return 0;
}

std::uint32_t PluginManager::FindPluginByExtension(const std::string& extension)
{
    std::u16string wide;
    if (!platform::Utf8ToUtf16(extension, wide))
        return 0;
    return FindPluginByExtension(wide.c_str());
}

std::int32_t PluginManager::RequestHandler(PluginNotification* record)
{
    if (!record)
        return PS_NullRecord;
    auto* manager = reinterpret_cast<PluginManager*>(record->host);
    if (!manager)
        return PS_NoHost;
    return manager->Serve(*record);
}

std::int32_t PluginManager::Serve(PluginNotification& record)
{
    if (record.code == PC_Alloc || record.code == PC_Free) {
        const auto entry = EntryOf(record.pluginId);
        if (!entry)
            return PS_BadPluginId;
        if (!entry->heap)
            return record.code == PC_Alloc ? PS_AllocFailed : PS_FreeFailed;
        if (record.code == PC_Alloc) {
            // The result is in param2, not in the status: a request for 0 bytes answers PS_Ok with
            // param2 at 0.
            record.param2 = reinterpret_cast<std::uintptr_t>(entry->heap->Alloc(record.param1));
            return PS_Ok;
        }
        if (record.param1 == 0)
            return PS_BadParameter;
        return entry->heap->Free(reinterpret_cast<void*>(record.param1)) ? PS_Ok : PS_FreeFailed;
    }
    PluginCallbackProc callback = nullptr;
    {
        // Copied under the lock and called after its release: the application may call back into
        // the manager, and m_tableLock is not recursive.
        const std::lock_guard guard(m_tableLock);
        callback = m_appCallback;
    }
    return callback ? callback(&record) : PS_NoCallback;
}

PluginManager& GetPluginManager()
{
    static PluginManager manager;
    return manager;
}
