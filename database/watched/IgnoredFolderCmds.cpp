/*
 * Reads and extends the table of ignored folders. The reader steps one reused record through the
 * rows; the adder looks before it inserts, so repeating an add succeeds without a second row.
 */
#include "database/watched/IgnoredFolderCmds.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <memory>
#include <utility>

CDBGetAllIgnoredCmd::CDBGetAllIgnoredCmd(CGuidCache* folders) : m_folders(folders) {}

int CDBGetAllIgnoredCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_folders)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_IgnoredLocaLFolderList record;
    if (!query || !query->SelectAll(record))
        return 0;
    for (;;) {
        bool endOfData = false;
        if (!query->ReadRecord(record, &endOfData))
            return 0;
        // Reaching the end of the data is the only success. After a failure midway, the entries
        // set so far stay in the map.
        if (endOfData)
            return 1;
        const std::string folderGuid = record.FolderGUID.GetValue();
        if (!m_folders->Set(folderGuid, folderGuid))
            return 0;
    }
}

CAddOneIgnoredCmd::CAddOneIgnoredCmd(std::string folderGuid)
    : m_folderGuid(std::move(folderGuid))
{
}

int CAddOneIgnoredCmd::Execute(CLiveDB& database)
{
    if (m_folderGuid.empty())
        return 0;
    CT_IgnoredLocaLFolderList record;
    if (!database.SelectOne(record, &record.FolderGUID, m_folderGuid))
        return 0;
    // This comparison decides whether a row was found. As m_folderGuid is not empty here, a record
    // left blank cannot pass for a match.
    if (record.FolderGUID.GetValue() == m_folderGuid)
        return 1;
    record.FolderGUID.SetValue(m_folderGuid);
    return database.Insert(record) ? 1 : 0;
}
