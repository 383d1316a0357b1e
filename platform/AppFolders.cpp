/*
 * Works out the client's and the user's folders from the environment, and creates folders and
 * files that only the user can open. Folder, BaseFolder and HomeFolder form a chain of fallbacks;
 * an empty variable counts as unset, because EnvPath gives an empty path for both. ConfigHome and
 * its siblings start at BaseFolder and so pass by PROJECTTULK_HOME. Looking up a path creates
 * nothing.
 */
#include "platform/AppFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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
    // The entry lies in storage that getpwuid may reuse, so the folder is copied into the returned
    // path at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path BaseFolder(const char* xdgVariable, const char* fallback)
{
    if (auto xdg = EnvPath(xdgVariable); !xdg.empty())
        return xdg;
    return HomeFolder() / fallback;
}

std::filesystem::path Folder(const char* xdgVariable, const char* fallback)
{
    if (auto home = EnvPath("PROJECTTULK_HOME"); !home.empty())
        return home;
    return BaseFolder(xdgVariable, fallback) / "ProjectTulk";
}

// The value of XDG_<key>_DIR in user-dirs.dirs, with a leading $HOME
// expanded; empty when the file or the entry is missing. The file holds
// shell assignments such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::filesystem::path UserDirsEntry(const char* key)
{
    std::ifstream file(ConfigHome() / "user-dirs.dirs");
    const std::string prefix = std::string("XDG_") + key + "_DIR=\"";
    std::string line;
    while (std::getline(file, line)) {
        // The length check keeps the prefix's own quote from passing as the closing one, which
        // would make the length below wrap around.
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0)
            return HomeFolder().string() + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
        // The first well-formed entry decides. A relative or empty value gives an empty path, and
        // UserDirectory falls back.
        return {};
    }
    return {};
}

} // namespace

std::filesystem::path UserDirectory(const char* key, const char* fallbackName)
{
    if (auto home = EnvPath("PROJECTTULK_HOME"); !home.empty())
        return home / fallbackName;
    if (auto entry = UserDirsEntry(key); !entry.empty())
        return entry;
    return HomeFolder() / fallbackName;
}

std::filesystem::path ConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path DataHome()
{
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path CacheHome()
{
    return BaseFolder("XDG_CACHE_HOME", ".cache");
}

bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error)
{
    error.clear();
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return true;
    error.clear();
    const std::filesystem::path parent = folder.parent_path();
    // Parents first, as mkdir makes one level only. If just /home/u exists,
    // /home/u/.config/ProjectTulk takes two calls of mkdir. The root is its own parent, which
    // would otherwise recurse without end.
    if (!parent.empty() && parent != folder && !CreatePrivateFolder(parent, error))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0) {
        if (errno == EEXIST && std::filesystem::is_directory(folder))
            return true; // another thread or process made it just now
        error.assign(errno, std::generic_category());
        return false;
    }
    // mkdir took the umask off the mode; a umask of 0277 leaves no one in.
    if (chmod(folder.c_str(), 0700) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

bool CreatePrivateFile(const std::filesystem::path& file, std::error_code& error)
{
    error.clear();
    // Without O_TRUNC an existing file keeps its contents. The mode given here counts only for a
    // new file, so fchmod sets it for old ones too.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    const bool ok = fchmod(fd, 0600) == 0;
    if (!ok)
        error.assign(errno, std::generic_category());
    close(fd);
    return ok;
}

std::filesystem::path ConfigFolder()
{
    return Folder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path DataFolder()
{
    return Folder("XDG_DATA_HOME", ".local/share");
}

} // namespace platform
