#include "database/watched/WFFullScanCmd.h"

#include "database/watched/WatchedFolderScan.h"

#include <utility>

CWFFullScanCmd::CWFFullScanCmd(std::vector<std::string> folderGuids, std::shared_ptr<int> count)
    : CLiveCmd(kNoCullKey), m_folderGuids(std::move(folderGuids)), m_count(std::move(count))
{
}

int CWFFullScanCmd::Execute()
{
    // No transaction spans the pass: each batch of files commits on its
    // own, so the windows' writes between two batches reach the file when
    // their barriers say so.
    int found = 0;
    for (const std::string& pathGuid : m_folderGuids) {
        if (!pathGuid.empty())
            found += WF_ScanWatchedFolder(pathGuid);
    }
    if (found > 0 && m_count)
        *m_count = found;
    return 1;
}
