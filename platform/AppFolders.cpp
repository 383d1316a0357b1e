#include "platform/AppFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::filesystem::path EnvPath(const char* name)
{
    const char* value = std::getenv(name);
    return (value && *value) ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path HomeFolder()
{
    if (auto home = EnvPath("HOME"); !home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path Folder(const char* xdgVariable, const char* fallback)
{
    if (auto home = EnvPath("PROJECTTULK_HOME"); !home.empty())
        return home;
    if (auto xdg = EnvPath(xdgVariable); !xdg.empty())
        return xdg / "ProjectTulk";
    return HomeFolder() / fallback / "ProjectTulk";
}

} // namespace

std::filesystem::path ConfigFolder()
{
    return Folder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path DataFolder()
{
    return Folder("XDG_DATA_HOME", ".local/share");
}

} // namespace platform
