#pragma once

#include "core/threads/LiveCmd.h"

#include <memory>
#include <string>

// What a change scan found; shared by the command and the caller that waits
// for it, so that a caller whose wait failed leaves the command nothing
// dangling to write to.
struct WFScanResult {
    int result = 0;
    // The file of the path no longer exists: its records are to go.
    int fileGone = 0;
    // The path is a watched folder whose contents changed: to be scanned.
    int watchedFolderHit = 0;
};

// One change that the folder watcher reported in a watched folder, run on
// the watched-folder worker. The kinds are those of the shell's change
// notifications: 1 item created, 2 item deleted, 3 item updated, 4 item
// renamed (path the old one, second path the new one), 5 folder updated.
class CWFScanCmd : public CLiveCmd {
public:
    enum Kind : int { kCreated = 1, kDeleted = 2, kUpdated = 3, kRenamed = 4, kFolderUpdated = 5 };

    CWFScanCmd(int kind, std::string path, std::string secondPath, std::shared_ptr<WFScanResult> result);
    // Runs the kind's handler into the result; always 1.
    int Execute() override;

    // Each posts to the database dispatcher and waits: never on its thread.
    // A picture added to (or refreshed in) its folder's album; 1 when done.
    int AddFile(const std::string& path);
    // A file that may have changed or gone; the rewritten flag of the check
    // (the file-gone flag is set when it is gone).
    int CheckFile(const std::string& path);
    // A picture rewritten on disk brought in step, or added when the
    // albums do not know it yet; 1 when done.
    int UpdateFile(const std::string& path);
    // The old name's records checked, the new name added, as the folders of
    // the two are watched; always 0.
    int RenameFile(const std::string& oldPath, const std::string& newPath);
    // Whether the folder is one of the application's watched folders (its
    // PathGUID is made when it has none).
    bool IsWatchedFolder(const std::string& folder);

private:
    int m_kind;
    std::string m_path;
    std::string m_secondPath;
    std::shared_ptr<WFScanResult> m_result;
};
