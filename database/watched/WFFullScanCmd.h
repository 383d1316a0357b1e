#pragma once

#include "core/threads/LiveCmd.h"

#include <memory>
#include <string>
#include <vector>

// A pass over the pictures of a set of watched folders (each folder's own
// files, not its sub-folders), run on the watched-folder worker: every
// picture goes into its folder's album, made when missing. The count is
// shared with the caller, who reads it once the pass ran.
class CWFFullScanCmd : public CLiveCmd {
public:
    // The folders by their PathGUIDs (WatchedFolderGUIDs; empty ones are
    // skipped). The count is set only when files were new or changed.
    CWFFullScanCmd(std::vector<std::string> folderGuids, std::shared_ptr<int> count);
    // 1 once the folders were scanned.
    int Execute() override;

private:
    std::vector<std::string> m_folderGuids;
    std::shared_ptr<int> m_count;
};
