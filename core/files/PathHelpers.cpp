/*
 * Takes paths apart by searching their bytes for '/' and '.', and asks the system only where a
 * folder must be found or a name tested or created. Results come back through a reference
 * argument, and the return value says whether there is one. Apart from the pair that appends a
 * separator, the Std and CString forms just forward to their plain twins. The module, special and
 * temporary folders all pass through FolderText, which gives them their single trailing '/'.
 */
#include "core/files/PathHelpers.h"

#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "platform/AppFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSeparator = '/';

// The path with exactly one trailing separator ("/" stays "/").
std::string FolderText(const std::filesystem::path& folder)
{
    // Stripping before appending turns "/usr//" into "/usr/". The size test stops at one
    // character, so the root is not stripped to nothing.
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == kSeparator)
        text.pop_back();
    EnsureTrailingBackslashStd(text);
    return text;
}

} // namespace

int GetFileNameFromPath(const std::string& path, std::string& name)
{
    // The two arguments must be different strings, because this would empty `path` as well.
    name.clear();
    // A separator starts the name only when something follows it, so a
    // trailing separator stays with the last component.
    size_t start = 0;
    // Testing i + 1 keeps the look-ahead in range and skips the loop for an empty path. In "/a/b/"
    // the start moves to 1, then 3; the final '/' is not visited, so the name is "b/".
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (path[i] == kSeparator && path[i + 1] != kSeparator)
            start = i + 1;
    }
    name = path.substr(start);
    return name.empty() ? 0 : 1;
}

int GetFileNameFromPathStd(const std::string& path, std::string& name)
{
    return GetFileNameFromPath(path, name);
}

const char* FindFileNamePart(const char* path)
{
    if (!path)
        return nullptr;
    // '/' never occurs inside a multi-byte UTF-8 sequence, so a byte search
    // is safe.
    const char* last = std::strrchr(path, kSeparator);
    // The result points into the caller's text and lives only as long as it. For "/a/b/" it is an
    // empty string, where GetFileNameFromPath gives "b/".
    return last ? last + 1 : path;
}

int GetFileExtension(const std::string& path, std::string& extension)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size())
        return 0;
    // A dot in a folder name is no extension of the file.
    const size_t separator = path.rfind(kSeparator);
    // In "/a.b/c" the dot is at 2 and the last separator at 4, so there is no extension and
    // `extension` keeps its old value.
    if (separator != std::string::npos && separator > dot)
        return 0;
    extension = path.substr(dot + 1);
    return 1;
}

void EnsureTrailingBackslash(std::string& path)
{
    if (path.empty() || path.back() != kSeparator)
        path.push_back(kSeparator);
}

void EnsureTrailingBackslashStd(std::string& path)
{
    // Empty text stays empty because adding '/' would turn "no folder" into the root.
    if (!path.empty() && path.back() != kSeparator)
        path.push_back(kSeparator);
}

int GetParentFolder(const std::string& path, std::string& folder)
{
    const size_t separator = path.rfind(kSeparator);
    // "/a/b/" only loses its last '/' and gets it back, so calling this again on its own result
    // does not climb further.
    if (separator == std::string::npos || path == "/")
        return 0;
    // The root keeps its separator; elsewhere the separator goes with the
    // removed component and comes back as the trailing one.
    folder = separator == 0 ? std::string(1, kSeparator) : path.substr(0, separator);
    EnsureTrailingBackslashStd(folder);
    return 1;
}

int GetParentFolderCString(const std::string& path, std::string& folder)
{
    return GetParentFolder(path, folder);
}

int GetLastPathComponent(const std::string& path, std::string& component)
{
    size_t end = path.size();
    // For "/a/b/" the end moves from 5 to 4, the separator is found at 2, and the component is
    // "b". A path of separators alone brings the end to 0, which the next two lines test so that
    // end - 1 cannot wrap; the component is then empty.
    while (end > 0 && path[end - 1] == kSeparator)
        --end;
    const size_t separator = path.rfind(kSeparator, end == 0 ? 0 : end - 1);
    const size_t start = (separator == std::string::npos || end == 0) ? 0 : separator + 1;
    component = path.substr(start, end - start);
    return 1;
}

int GetModuleFolder(std::string& folder)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return 0;
    folder = FolderText(program.parent_path());
    return 1;
}

bool GetSpecialFolder(int folderId, std::string& folder)
{
    std::filesystem::path path;
    switch (folderId) {
    case CSIDL_DESKTOP: path = platform::UserDirectory("DESKTOP", "Desktop"); break;
    case CSIDL_PERSONAL: path = platform::UserDirectory("DOCUMENTS", "Documents"); break;
    case CSIDL_MYPICTURES: path = platform::UserDirectory("PICTURES", "Pictures"); break;
    case CSIDL_MYMUSIC: path = platform::UserDirectory("MUSIC", "Music"); break;
    case CSIDL_MYVIDEO: path = platform::UserDirectory("VIDEOS", "Videos"); break;
    // Where every program keeps its settings, data and caches: the user's
    // base folders, not this program's own folders inside them.
    case CSIDL_APPDATA: path = platform::ConfigHome(); break;
    case CSIDL_LOCAL_APPDATA: path = platform::DataHome(); break;
    case CSIDL_INTERNET_CACHE: path = platform::CacheHome(); break;
    case CSIDL_PROGRAM_FILES: path = "/usr/bin"; break;
    case CSIDL_SYSTEM: path = "/usr"; break;
    case CSIDL_COMMON_APPDATA: path = "/var/lib"; break;
    case CSIDL_COMMON_PROGRAMS: path = "/usr/share/applications"; break;
    default: return false;
    }
    // Without this test an unknown folder would be reported as success with an empty text.
    if (path.empty())
        return false;
    folder = FolderText(path);
    return true;
}

bool GetPersonalFolder(std::string& folder)
{
    return GetSpecialFolder(CSIDL_PERSONAL, folder);
}

bool GetProgramFilesFolder(std::string& folder)
{
    return GetSpecialFolder(CSIDL_PROGRAM_FILES, folder);
}

void MakeUniquePathName(std::string& path)
{
    // A candidate whose status cannot be read counts as free, so the search ends there.
    const auto taken = [](const std::string& candidate) {
        std::error_code ignored;
        // A dangling link still holds its name.
        return std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored));
    };
    if (!taken(path))
        return;
    const size_t dot = path.rfind('.');
    const size_t separator = path.rfind(kSeparator);
    // The dot must follow the last separator: "/a.b/c" becomes "/a.b/c (2)", and "/a/x.tar.gz"
    // becomes "/a/x.tar (2).gz".
    const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    // Each candidate is built from the original stem, so the numbers do not pile up as "x (2)
    // (3)".
    for (int number = 2;; ++number) {
        std::string candidate = FormatString("%s (%d)%s", stem.c_str(), number, extension.c_str());
        if (!taken(candidate)) {
            path = std::move(candidate);
            return;
        }
    }
}

int IsFolderWritable(const std::string& folder)
{
    if (folder.empty())
        return 0;
    std::string probe = folder;
    EnsureTrailingBackslashStd(probe);
    probe += CreateGuidString();
    // Making a folder tests the real outcome, including a read-only file system, which permission
    // bits alone would not show.
    if (mkdir(probe.c_str(), 0700) != 0)
        return 0;
    rmdir(probe.c_str());
    return 1;
}

int MakeTempFileName(std::string& path, const char* prefix, bool /*keep*/)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return 0;
    // A null prefix counts as empty. The cut comes before the separator test, so only a '/' among
    // the first three bytes is refused.
    const std::string shortPrefix = std::string(prefix ? prefix : "").substr(0, 3);
    if (shortPrefix.find(kSeparator) != std::string::npos)
        return 0;
    static constexpr char kSuffix[] = ".tmp";
    // mkstemps needs the six X directly before the suffix and overwrites them in place. Its length
    // argument is 4, the suffix without its terminating zero.
    std::string name = FolderText(folder) + shortPrefix + "XXXXXX" + kSuffix;
    // mkstemps makes the file exclusively, so the name is ours until the
    // caller removes it.
    const int fd = mkstemps(name.data(), sizeof(kSuffix) - 1);
    if (fd < 0)
        return 0;
    close(fd);
    path = std::move(name);
    return 1;
}

int MakeTempFileNameStd(std::string& path, const char* prefix, bool keep)
{
    return MakeTempFileName(path, prefix, keep);
}
