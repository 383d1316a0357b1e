#pragma once

#include <filesystem>

// The one folder a user's packages may write into, below the data folder:
// "Packages/<client id>" for a 32-hexadecimal client id, "Packages/default"
// before the profile has one.
std::filesystem::path PackageFolder(const char* clientId);
