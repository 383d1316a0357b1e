/*
 * Brings the plug-ins up and down around a user session and carries the native plug-ins' settings
 * between them and the option store. A plug-in's title, asked of it by notification, names the
 * option that keeps its settings as a block of bytes this code does not interpret. Loading sends
 * each native plug-in its settings before the extension lists are read; unloading empties those
 * lists before the plug-ins go.
 */
#include "media/plugins/ImagePlugins.h"

#include "core/settings/LiveOption.h"
#include "core/files/PathHelpers.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/LoadedPluginTypes.h"
#include "media/plugins/PluginContract.h"
#include "media/plugins/PluginManager.h"
#include "platform/com/WideText.h"

#include <vector>

namespace {

constexpr const char* kSettingsSection = "Plugin";

// The plug-in answers with the address of a UTF-16 string in param1, which is copied into `title`
// as UTF-8, so the address is not kept. An empty title counts as failure because it has to name an
// option.
bool PluginTitle(PluginManager& manager, std::uint32_t handle, std::string& title)
{
    PluginNotification record;
    record.code = PC_GetTitle;
    if (manager.SendPluginNotification(&record, handle, 0) != PS_Ok || record.param1 == 0)
        return false;
    return platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(record.param1), title) && !title.empty();
}

void RegisterSettings(CLiveOption& options, const std::string& title)
{
    if (!options.IsRegistered(title))
        options.Register(title, kSettingsSection, CLiveOption::OPTION_BINARY, 0);
}

// The stored bytes of the plug-in's settings; none when nothing is stored.
std::vector<std::uint8_t> StoredSettings(CLiveOption& options, const std::string& title)
{
    RegisterSettings(options, title);
    std::uint32_t size = 0;
    std::vector<std::uint8_t> bytes;
    // The size is asked first to make room for the bytes. A failed read ends as an empty vector,
    // just like nothing stored, so callers need only one test.
    if (options.GetBinarySize(title, size) && size > 0) {
        bytes.resize(size);
        if (!options.GetBinary(title, bytes.data(), size))
            bytes.clear();
    }
    return bytes;
}

// A profile without settings of its own for the plug-in takes those kept
// in the shared store before each profile had its own.
void CopySharedSettings(PluginManager& manager, std::uint32_t handle, CLiveOption& shared, CLiveOption& own)
{
    std::string title;
    // Settings the profile already has win over the shared ones. StoredSettings also registers the
    // title in `own`, so the option exists before SetBinary writes to it.
    if (!PluginTitle(manager, handle, title) || !StoredSettings(own, title).empty())
        return;
    const std::vector<std::uint8_t> bytes = StoredSettings(shared, title);
    if (!bytes.empty())
        own.SetBinary(title, bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
}

} // namespace

bool SendStoredPluginSettings(PluginManager& manager, std::uint32_t handle, CLiveOption& options, std::string* title)
{
    std::string name;
    if (!PluginTitle(manager, handle, name))
        return false;
    // The record below carries a bare pointer into `bytes`, so the vector must live until the
    // notification has returned.
    const std::vector<std::uint8_t> bytes = StoredSettings(options, name);
    PluginNotification record;
    record.code = PC_SetProperties;
    // With nothing stored the plug-in is still notified, with a null address and size 0.
    record.param1 = reinterpret_cast<std::uintptr_t>(bytes.empty() ? nullptr : bytes.data());
    record.param2 = bytes.size();
    (void)manager.SendPluginNotification(&record, handle, 0);
    if (title)
        *title = name;
    return true;
}

bool ShowPluginSettings(PluginManager& manager, std::uint32_t handle, CLiveOption& options, std::uintptr_t owner)
{
    std::string title;
    // The plug-in gets its stored settings before its window is shown; the same call supplies the
    // title under which the answer is saved.
    if (!SendStoredPluginSettings(manager, handle, options, &title))
        return false;
    PluginNotification record;
    record.code = PC_ShowProperties;
    record.param1 = owner;
    // The answer comes back in the same record: param2 is 1 when there are bytes to store, param3
    // is their address and param4 their size. SetBinary is given a 32-bit size, so larger ones are
    // refused; the cast would cut 0x100000010 down to 0x10.
    if (manager.SendPluginNotification(&record, handle, 0) != PS_Ok || record.param2 != 1 || record.param3 == 0
        || record.param4 == 0 || record.param4 > 0xFFFFFFFFu)
        return false;
    options.SetBinary(title, reinterpret_cast<const void*>(record.param3), static_cast<std::uint32_t>(record.param4),
                      false);
    return true;
}

void LoadImagePlugins(CLiveOption& global, CLiveOption& user)
{
    if (ComPluginManager* com = GetComPluginManager())
        (void)com->LoadAll(kPluginsKey);
    std::string folder;
    if (!global.GetStdString("ImagePluginDir", folder) || folder.empty())
        (void)GetModuleFolder(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    PluginManager& manager = GetPluginManager();
    manager.Load(folder + "Darkroom.so");
    manager.Load(folder + "Kestrel.so");
    for (std::uint32_t index = 0; index < manager.GetCount(); ++index) {
        // Copying comes before sending, so a profile without settings of its own already works
        // with the shared ones in this session.
        CopySharedSettings(manager, manager.GetHandle(index), global, user);
        (void)SendStoredPluginSettings(manager, manager.GetHandle(index), user);
    }
    // The lists are a snapshot, so they are read only after both kinds of plug-in have been
    // loaded.
    GetLoadedPluginTypes().Refresh();
}

void UnloadImagePlugins()
{
    GetLoadedPluginTypes().Clear();
    GetPluginManager().UnloadAll();
    if (ComPluginManager* com = GetComPluginManager())
        (void)com->UnloadAll();
}

void ShutdownImagePlugins()
{
    DestroyComPluginManager();
}
