/*
 * Lists cache rows as MediaCacheEntry values for callers such as the prune. Each command opens its
 * own query on the cache database, starts a select, and passes it to one shared row loop. The two
 * differ only in whether a FileGUID narrows the select.
 */
#include "database/media/MediaCacheCmds.h"

#include "database/sqlite/DBQuery.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"

#include <memory>
#include <utility>

namespace {

// Appends the volatile rows of an open select; 0 when a row cannot be read.
int ReadEntries(CDBQuery& query, std::vector<MediaCacheEntry>& entries)
{
    for (;;) {
        CT_DBFileCache record;
        bool end = false;
        if (!query.ReadRecord(record, &end))
            return 0;
        if (end)
            return 1;
        // Filtered here, not in the select, so a non-volatile row never reaches the prune, which
        // deletes only what it finds listed.
        if (!record.IsVolatile.IsSet())
            continue;
        MediaCacheEntry entry;
        entry.storedFileGuid = record.StoredFileGUID.GetValue();
        entry.contentTypeFlag = record.ContentTypeFlag.GetValue();
        entry.fileGuid = record.FileGUID.GetValue();
        entry.fileDate = record.FileDate.GetValue();
        // Empty when the GUID is malformed or no root is set; the entry is still listed, so test
        // the path before removing a file.
        entry.path = MediaFileCache_MakeStoredPath(entry.storedFileGuid, record.FileDate.GetValue(),
                                                   entry.contentTypeFlag);
        // A picture key of 0064000480090 plus a watermark GUID gives 640 and 480; other types give
        // 0 and 0.
        MediaFileCache_ParseImageSize(record, &entry.width, &entry.height);
        entry.lastUsedDate = record.LastUsedDate.GetValue();
        entries.push_back(std::move(entry));
    }
}

} // namespace

CDBFileCacheEnumCmd::CDBFileCacheEnumCmd(std::string fileGuid, std::vector<MediaCacheEntry>* entries)
    : CLiveCmd(kNoCullKey), m_fileGuid(std::move(fileGuid)), m_entries(entries)
{
}

int CDBFileCacheEnumCmd::Execute()
{
    if (m_fileGuid.empty() || !m_entries)
        return 0;
    const std::unique_ptr<CDBQuery> query = DB_NewCacheQuery();
    if (!query)
        return 0;
    const CT_DBFileCache table;
    if (!query->Select(table, &table.FileGUID, m_fileGuid))
        return 0;
    return ReadEntries(*query, *m_entries);
}

CDBFileCacheEnumWithDateCmd::CDBFileCacheEnumWithDateCmd(std::vector<MediaCacheEntry>* entries)
    : CLiveCmd(kNoCullKey), m_entries(entries)
{
}

int CDBFileCacheEnumWithDateCmd::Execute()
{
    if (!m_entries)
        return 0;
    const std::unique_ptr<CDBQuery> query = DB_NewCacheQuery();
    if (!query)
        return 0;
    const CT_DBFileCache table;
    if (!query->SelectAll(table))
        return 0;
    return ReadEntries(*query, *m_entries);
}
