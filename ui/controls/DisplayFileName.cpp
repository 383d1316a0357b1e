/*
 * Shortens file names for lists when the setting's string resource reads "0000"; a missing
 * resource leaves names whole.
 */
#include "ui/controls/DisplayFileName.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"

namespace {

// The last "." of the last path component and what follows it go.
std::string RemoveExtension(const std::string& name)
{
    // A dot before the last separator belongs to a folder: "a.b\c" stays whole, while "a.b\c.txt"
    // becomes "a.b\c".
    const std::size_t component = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (component != std::string::npos && dot < component))
        return name;
    return name.substr(0, dot);
}

} // namespace

std::string GetDisplayFileName(const std::string& fileName)
{
    static const bool hideExtensions = LoadStringResource(IDS_HIDE_FILE_EXTENSIONS).value_or(std::string()) == "0000";
    return hideExtensions ? RemoveExtension(fileName) : fileName;
}
