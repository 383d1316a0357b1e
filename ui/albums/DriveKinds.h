#pragma once

#include <functional>
#include <string>
#include <vector>

// Which files lie on drives whose files may go away: network shares, CDs and
// removable devices, judged by the mount that holds the path. Remote: nfs,
// cifs, smb3, sshfs, 9p, davfs; CD: iso9660, udf; removable: a block device
// whose "removable" flag is set, or any mount below /media or /run/media.
class CDriveKinds {
public:
    struct Mount {
        std::string device;
        std::string point;
        std::string type;
    };
    // Answers whether the block device (its /dev name) is removable.
    using RemovableFlag = std::function<bool(const std::string& device)>;

    // The system's mount table and the kernel's removable flags.
    CDriveKinds();
    // A given table (the lines of /proc/self/mounts) and flag lookup.
    CDriveKinds(const std::string& mountTable, RemovableFlag removable);

    // Whether the absolute path lies on such a drive; false for a path of no
    // mount (a relative or empty one).
    bool IsOnRemovableDrive(const std::string& path) const;

private:
    const Mount* MountOf(const std::string& path) const;

    std::vector<Mount> m_mounts;
    RemovableFlag m_removable;
};
