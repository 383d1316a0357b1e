#pragma once

#include "core/threads/LiveCmd.h"
#include "database/media/MediaCacheEntry.h"

#include <string>
#include <vector>

// Lists the volatile cache entries of one source file into the caller's
// vector (appended; the vector is not owned). 0 for an empty FileGUID, a
// missing cache database, a select that does not prepare, or a row that
// cannot be read (the entries appended so far stay).
class CDBFileCacheEnumCmd : public CLiveCmd {
public:
    CDBFileCacheEnumCmd(std::string fileGuid, std::vector<MediaCacheEntry>* entries);
    int Execute() override;

private:
    std::string m_fileGuid;
    std::vector<MediaCacheEntry>* m_entries;
};

// The same over every row of the cache table.
class CDBFileCacheEnumWithDateCmd : public CLiveCmd {
public:
    explicit CDBFileCacheEnumWithDateCmd(std::vector<MediaCacheEntry>* entries);
    int Execute() override;

private:
    std::vector<MediaCacheEntry>* m_entries;
};
