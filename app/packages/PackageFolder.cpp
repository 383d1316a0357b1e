/*
 * Builds the path of the folder for a client id; a null or malformed id gets a shared fallback
 * name.
 */
#include "app/packages/PackageFolder.h"

#include "platform/AppFolders.h"

#include <algorithm>
#include <cctype>
#include <string_view>

std::filesystem::path PackageFolder(const char* clientId)
{
    const std::string_view id = clientId ? clientId : "";
    // Hexadecimal digits admit no separators or dots, so the id stays a single path component.
    const bool usable = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                        });
    return platform::DataFolder() / "Packages" / (usable ? std::string(id) : std::string("default"));
}
