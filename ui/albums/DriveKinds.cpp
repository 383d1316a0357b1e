/*
 * Decides from the mount table whether a path lies on a drive that may go away. The constructor
 * parses the table once into a list in table order; later mounts are not noticed by an existing
 * object. A query finds the mount that holds the path, then judges it by file system type, by
 * mount point and last by the device's removable flag, whose lookup is passed in.
 */
#include "ui/albums/DriveKinds.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 8> kLooseTypes = {"nfs", "nfs4", "cifs", "smb3", "9p", "iso9660", "udf",
                                                          "davfs"};

bool IsLooseType(const std::string& type)
{
    // FUSE mounts name their file system after a dot: "fuse.sshfs".
    return std::find(kLooseTypes.begin(), kLooseTypes.end(), type) != kLooseTypes.end() || type == "fuse.sshfs"
           || type == "fuse.davfs" || type == "sshfs";
}

// The mount table escapes blanks and backslashes as three octal digits.
std::string Unescape(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash, all octal: "My\040Disk" becomes "My Disk",
        // since octal 40 is 32, the blank. A backslash without them is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool SysRemovable(const std::string& device)
{
    // /dev/sdb1 is a partition of /dev/sdb, whose flag the kernel keeps.
    if (device.rfind("/dev/", 0) != 0)
        return false;
    std::string name = device.substr(5);
    // For "sdb1" the first try finds no flag file, so the second, "sdb", answers. A device with no
    // readable flag counts as fixed.
    for (const std::string& candidate : {name, name.substr(0, name.find_last_not_of("0123456789") + 1)}) {
        std::ifstream flag("/sys/block/" + candidate + "/removable");
        char value = '0';
        if (flag >> value)
            return value == '1';
    }
    return false;
}

std::string ReadMountTable()
{
    std::ifstream file("/proc/self/mounts");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Below(const std::string& path, const std::string& point)
{
    // The root needs its own case: the test below would look for a slash at index 1, where "/home"
    // has an "h".
    if (point == "/")
        return path.rfind('/', 0) == 0;
    // The slash test keeps "/media2/a" from counting as below "/media"; the point itself does
    // count.
    return path.rfind(point, 0) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

} // namespace

CDriveKinds::CDriveKinds() : CDriveKinds(ReadMountTable(), SysRemovable) {}

CDriveKinds::CDriveKinds(const std::string& mountTable, RemovableFlag removable) : m_removable(std::move(removable))
{
    std::istringstream lines(mountTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Mount mount;
        // The line is split first and unescaped afterwards, or a blank within a mount point would
        // shift the type into the wrong field.
        if (fields >> mount.device >> mount.point >> mount.type) {
            mount.device = Unescape(mount.device);
            mount.point = Unescape(mount.point);
            m_mounts.push_back(std::move(mount));
        }
    }
}

const CDriveKinds::Mount* CDriveKinds::MountOf(const std::string& path) const
{
    // The deepest mount point above the path; a later mount over the same
    // point hides the earlier one.
    const Mount* found = nullptr;
    for (const Mount& mount : m_mounts)
        if (Below(path, mount.point) && (found == nullptr || mount.point.size() >= found->point.size()))
            found = &mount;
    return found;
}

bool CDriveKinds::IsOnRemovableDrive(const std::string& path) const
{
    const Mount* const mount = MountOf(path);
    if (mount == nullptr)
        return false;
    // The flag lookup comes last, so it runs only when type and place have not decided; an empty
    // function would throw if called, hence the test before it.
    return IsLooseType(mount->type) || Below(mount->point, "/media") || Below(mount->point, "/run/media")
           || (m_removable && m_removable(mount->device));
}
