#pragma once

#include <filesystem>
#include <system_error>

// Where the client keeps its files. PROJECTTULK_HOME, when set, moves both
// folders to one place (tests point it at a temporary folder).
namespace platform {

// Settings (the registry files): $PROJECTTULK_HOME, else
// $XDG_CONFIG_HOME/ProjectTulk, else ~/.config/ProjectTulk.
std::filesystem::path ConfigFolder();

// Profiles, databases and caches: $PROJECTTULK_HOME, else
// $XDG_DATA_HOME/ProjectTulk, else ~/.local/share/ProjectTulk.
std::filesystem::path DataFolder();

// One of the user's own folders named by user-dirs.dirs ("DOCUMENTS",
// "PICTURES", "DESKTOP", ...): the XDG_<key>_DIR entry there, else
// ~/<fallbackName>. With PROJECTTULK_HOME set it is
// $PROJECTTULK_HOME/<fallbackName>, so that tests never touch the real home.
std::filesystem::path UserDirectory(const char* key, const char* fallbackName);

// The user's base folders that every program keeps its files in: settings
// ($XDG_CONFIG_HOME, else ~/.config), data ($XDG_DATA_HOME, else
// ~/.local/share) and caches ($XDG_CACHE_HOME, else ~/.cache).
// PROJECTTULK_HOME does not move them: they are other programs' as well.
std::filesystem::path ConfigHome();
std::filesystem::path DataHome();
std::filesystem::path CacheHome();

// Makes `folder` and its missing parents readable by the user alone (0700,
// whatever the umask): settings and profiles hold the member's account.
// Folders that exist already keep their mode. False, with `error`, on failure.
[[nodiscard]] bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error);

// Makes `file` (empty) if it is missing, and makes it, new or old, readable
// and writable by the user alone (0600, whatever the umask).
[[nodiscard]] bool CreatePrivateFile(const std::filesystem::path& file, std::error_code& error);

} // namespace platform
