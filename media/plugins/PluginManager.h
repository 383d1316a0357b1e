#pragma once

#include "media/plugins/PluginProtocol.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PluginHeap;

// The host of native image plug-ins. Each loaded plug-in has a handle, its
// position in the table plus 4097; unloading one moves the later ones down.
// Calls into a plug-in that is not thread-safe hold the one process-wide
// plug-in lock. A C++ exception out of a plug-in is caught here: the call
// answers PS_Exception and the plug-in is shut down. A crash inside a
// plug-in is not contained.
class PluginManager {
public:
    static constexpr std::uint32_t kFirstHandle = 4097;

    PluginManager();
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // 0 when the path's extension is not "so" (any case); 1 otherwise,
    // whether the plug-in loaded or not.
    int Load(const std::string& path);
    std::uint32_t GetCount() const;
    // kFirstHandle + index, or 0 past the end.
    std::uint32_t GetHandle(std::uint32_t index) const;
    bool IsActive(std::uint32_t handle) const;
    std::int32_t SendPluginNotification(PluginNotification* record, std::uint32_t handle, std::uint32_t sessionId);
    // Shuts the plug-in down (OnKill) and keeps it in the table inactive.
    std::int32_t Kill(std::uint32_t handle);
    // Kill, unload the library, free its heap and remove the entry.
    std::int32_t Unload(std::uint32_t handle);
    void UnloadAll();
    // Installs the application's request callback and hands RequestHandler
    // to every plug-in.
    [[nodiscard]] bool SetAppCallback(PluginCallbackProc callback);
    // The handle of the first active plug-in that decodes the extension; 0 when none.
    std::uint32_t FindPluginByExtension(const char16_t* extension);
    std::uint32_t FindPluginByExtension(const std::string& extension);

    // The callback handed to plug-ins: serves PC_Alloc and PC_Free from the
    // plug-in's heap and forwards every other request to the application.
    static std::int32_t RequestHandler(PluginNotification* record);

private:
    struct Entry;

    std::shared_ptr<Entry> EntryOf(std::uint32_t handle) const;
    std::int32_t Serve(PluginNotification& record);

    mutable std::mutex m_tableLock; // guards the table and the callback, never held over a plug-in call
    std::vector<std::shared_ptr<Entry>> m_entries;
    PluginCallbackProc m_appCallback = nullptr;
};

// The process-wide manager, made on first use and destroyed at exit.
PluginManager& GetPluginManager();
