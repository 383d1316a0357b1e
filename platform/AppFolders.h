#pragma once

#include <filesystem>

// Where the client keeps its files. PROJECTTULK_HOME, when set, moves both
// folders to one place (tests point it at a temporary folder).
namespace platform {

// Settings (the registry files): $PROJECTTULK_HOME, else
// $XDG_CONFIG_HOME/ProjectTulk, else ~/.config/ProjectTulk.
std::filesystem::path ConfigFolder();

// Profiles, databases and caches: $PROJECTTULK_HOME, else
// $XDG_DATA_HOME/ProjectTulk, else ~/.local/share/ProjectTulk.
std::filesystem::path DataFolder();

} // namespace platform
