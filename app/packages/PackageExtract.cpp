/*
 * Writes one payload below a root folder by walking there one open folder at a time. The paths are
 * first checked as text, before the disk is touched; then each folder is opened relative to the
 * one before it, and the last descriptor serves for creating, renaming and removing the file.
 * Because later steps use descriptors and not full paths, renaming a folder during the work does
 * not redirect them.
 */
#include "app/packages/PackageExtract.h"

#include "platform/AppFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kTargetPathMax = 259;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The other object is emptied before the old descriptor is closed, so each descriptor keeps
    // one owner.
    Fd& operator=(Fd&& other) noexcept
    {
        Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    int get() const { return m_fd; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

std::string Slashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The names of a relative path; false for "..".
bool SplitNames(const std::string& path, std::vector<std::string>& names)
{
    std::size_t start = 0;
    // Empty names and "." are dropped, so "a//b/./c" gives a, b, c. An empty path passes the loop
    // once and gives no names, which means the root itself for a folder.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name == "..")
            return false;
        if (!name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    return true;
}

Fd OpenFolderBelow(int parent, const std::string& name)
{
    return Fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t length)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. A result
    // of zero counts as failure, or the loop could run forever.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool ExtractPayload(const std::string& root, const std::string& folder, const std::string& name,
                    const std::uint8_t* data, std::uint32_t length)
{
    std::string base = Slashes(root);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string relative = Slashes(folder);
    if (!relative.empty() && relative.front() == '/') {
        // The slash after base matters: with root /data/pkg, the folder /data/pkg/a is accepted
        // and becomes /a, while /data/pkg2 is refused.
        if (relative != base && relative.compare(0, base.size() + 1, base + "/") != 0)
            return false;
        relative = relative.substr(base.size());
    }
    std::vector<std::string> folderNames;
    std::vector<std::string> fileNames;
    const std::string file = Slashes(name);
    if (!SplitNames(relative, folderNames) || file.empty() || file.back() == '/' || file.front() == '/'
        || !SplitNames(file, fileNames) || fileNames.empty())
        return false;
    // The joined path serves only for the length check; the file is reached through descriptors.
    std::string target = base;
    for (const auto* names : {&folderNames, &fileNames})
        for (const std::string& part : *names)
            target += "/" + part;
    if (target.size() > kTargetPathMax || (length > 0 && !data))
        return false;

    std::error_code error;
    if (!platform::CreatePrivateFolder(base, error))
        return false;
    Fd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < folderNames.size() && dir.get() >= 0; ++i) {
        // Only the folder's last level is made; every level is opened
        // without following a link, so nothing on the way leads outside.
        if (i + 1 == folderNames.size() && ::mkdirat(dir.get(), folderNames[i].c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        // The child is opened while its parent is still open; the assignment then closes the
        // parent. A failed open leaves -1, which ends the loop.
        dir = OpenFolderBelow(dir.get(), folderNames[i]);
    }
    // Folders inside the file name are only opened, never created, so they must already exist.
    for (std::size_t i = 0; i + 1 < fileNames.size() && dir.get() >= 0; ++i)
        dir = OpenFolderBelow(dir.get(), fileNames[i]);
    if (dir.get() < 0)
        return false;

    const std::string& leaf = fileNames.back();
    std::random_device random;
    std::string temporary;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        // The temporary file lies in the target's own folder, so the rename stays on one file
        // system. O_EXCL refuses a name already taken, and another random number is tried.
        temporary = "." + leaf.substr(0, 64) + ".part" + std::to_string(random());
        out.Reset(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0 && errno != EEXIST)
            return false;
    }
    if (out.get() < 0)
        return false;
    // The bytes are flushed before the rename, so the final name is not given to data the system
    // has yet to write out.
    const bool written = WriteAll(out.get(), data, length) && ::fsync(out.get()) == 0;
    // Release gives up ownership first, so the destructor does not close the same number again,
    // and a late write error reported by close is still noticed.
    const bool closed = ::close(out.Release()) == 0;
    if (!written || !closed || ::renameat(dir.get(), temporary.c_str(), dir.get(), leaf.c_str()) != 0) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return false;
    }
    return true;
}
