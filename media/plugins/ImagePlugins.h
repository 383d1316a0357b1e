#pragma once

#include <cstdint>
#include <string>

class CLiveOption;
class PluginManager;

// What the application calls to bring plug-ins up and down.

// Start of a user session: loads the media plug-ins listed under
// kPluginsKey, then the native plug-ins "Darkroom.so" and "Kestrel.so" from
// the folder of the "ImagePluginDir" option of `global` (the program's folder
// when it is empty or not registered), hands every native plug-in the
// settings stored in the profile's `user` settings and reads what they all
// take (GetLoadedPluginTypes). Settings that older versions kept in section
// "Plugin" of `global`, which every profile shares, are copied into a
// profile that has none of its own, so that what was set there stays.
void LoadImagePlugins(CLiveOption& global, CLiveOption& user);
// End of a user session: native plug-ins first, then the media plug-ins.
void UnloadImagePlugins();
// Process shut-down: the media plug-in manager goes away.
void ShutdownImagePlugins();

// The settings round trip of one native plug-in: its title names a binary
// option in section "Plugin" (registered on first use); the stored bytes go
// to the plug-in with PC_SetProperties. False when the title cannot be had.
[[nodiscard]] bool SendStoredPluginSettings(PluginManager& manager, std::uint32_t handle, CLiveOption& options,
                                            std::string* title = nullptr);
// Shows the plug-in's own settings window owned by `owner` and stores the
// bytes it answers when the user changed them. False when nothing was stored.
[[nodiscard]] bool ShowPluginSettings(PluginManager& manager, std::uint32_t handle, CLiveOption& options,
                                      std::uintptr_t owner);
