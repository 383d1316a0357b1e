/*
 * Reads and writes album rows and their parent links as command objects: a constructor stores the
 * arguments, and Execute later does the work on the database it is given. Strings are held by
 * value, while records, lists and collections stay the caller's and must still exist when Execute
 * runs. Results travel through those pointers, and the returned 1 or 0 tells success from failure,
 * so finding no row can still be a 1. The two lookups below a parent share one SQL join.
 */
#include "database/albums/AlbumCmds.h"

#include "core/live/BaseCollection.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <memory>

namespace {

// The album rows of one user and machine directly below one parent: the
// user, machine and parent GUIDs bound in that order, then what `more`
// binds. A join has no builder of its own; the values are bound, never SQL.
std::string OwnChildAlbumsSql(const std::string& more)
{
    // These empty records serve for their table and column names alone, which keeps the SQL in
    // step with the table definitions.
    const CT_AlbumInfo album;
    const CT_AParent link;
    return "SELECT a.* FROM " + album.GetTableName() + " a, " + link.GetTableName() + " l WHERE a." +
           album.AlbumUserGUID.GetName() + " = ? AND a." + album.AlbumMachineGUID.GetName() + " = ? AND l." +
           link.ParentGUID.GetName() + " = ? AND l." + link.ChildGUID.GetName() + " = a." +
           album.AlbumGUID.GetName() + more;
}

} // namespace

CAddAlbumInfoCmd::CAddAlbumInfoCmd(const CT_AlbumInfo* record, std::string parentGuid)
    : m_record(record), m_parentGuid(std::move(parentGuid))
{
}

int CAddAlbumInfoCmd::Execute(CLiveDB& database)
{
    if (!m_record || !database.Insert(*m_record))
        return 0;
    CT_AParent parent;
    // This link row is what OwnChildAlbumsSql joins on; without it the album would not turn up in
    // the root or child lookups.
    parent.ChildGUID.SetValue(m_record->AlbumGUID.GetValue());
    parent.ParentGUID.SetValue(m_parentGuid);
    return database.Insert(parent) ? 1 : 0;
}

CFetchAlbumsCmd::CFetchAlbumsCmd(std::string userGuid, std::string machineGuid, CBaseCollection* collection)
    : m_userGuid(std::move(userGuid)), m_machineGuid(std::move(machineGuid)), m_collection(collection)
{
}

int CFetchAlbumsCmd::Execute(CLiveDB& database)
{
    // Declared before the query, so it is destroyed after the query on every return path.
    const MainNestedTransaction bracket(database);
    if (!m_collection || m_userGuid.empty() || m_machineGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_AlbumInfo columns;
    // Columns and values pair up by position: user with user, machine with machine.
    if (!query || !query->Select2(columns, &columns.AlbumUserGUID, &columns.AlbumMachineGUID, m_userGuid,
                                  m_machineGuid))
        return 0;
    return ReadRowsIntoCollection<CLiveAlbumObject>(*query, *m_collection, FetchEnd::Strict);
}

CFetchRootAlbumsCmd::CFetchRootAlbumsCmd(std::string userGuid, std::string machineGuid,
                                         std::vector<std::string>* guids)
    : m_userGuid(std::move(userGuid)), m_machineGuid(std::move(machineGuid)), m_guids(guids)
{
}

int CFetchRootAlbumsCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_guids || m_userGuid.empty() || m_machineGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_AlbumInfo album;
    // The values must keep the order of the placeholders: user, machine, parent. All three are
    // strings, so a swap would still compile but match the wrong rows.
    if (!query || !query->OpenCursorWith(OwnChildAlbumsSql(""), {m_userGuid, m_machineGuid, kAlbumRootGuid}))
        return 0;
    for (;;) {
        bool endOfData = false;
        if (!query->ReadRecord(album, &endOfData))
            return 0;
        // The end is a successful read without a row, so it has to be tested before the push. With
        // two albums, the third read ends the loop and the list has grown by two. GUIDs appended
        // before a failed read stay in the list.
        if (endOfData)
            return 1;
        m_guids->push_back(album.AlbumGUID.GetValue());
    }
}

CGetOwnChildAlbumByNameCmd::CGetOwnChildAlbumByNameCmd(std::string userGuid, std::string machineGuid,
                                                       std::string parentGuid, std::string albumName,
                                                       CT_AlbumInfo* record)
    : m_userGuid(std::move(userGuid)), m_machineGuid(std::move(machineGuid)),
      m_parentGuid(std::move(parentGuid)), m_albumName(std::move(albumName)), m_record(record)
{
}

int CGetOwnChildAlbumByNameCmd::Execute(CLiveDB& database)
{
    // An empty album name is not refused; it is searched for like any other.
    if (!m_record || m_userGuid.empty() || m_machineGuid.empty() || m_parentGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_AlbumInfo columns;
    // '=' on text compares bytes: "photos" is not "Photos".
    const std::string sql = OwnChildAlbumsSql(" AND a." + std::string(columns.AlbumName.GetName()) + " = ?") +
                            " ORDER BY a.rowid LIMIT 1";
    // The fourth value fills the placeholder that the name condition adds behind the three of the
    // join. LIMIT 1 makes a single read enough.
    if (!query || !query->OpenCursorWith(sql, {m_userGuid, m_machineGuid, m_parentGuid, m_albumName}))
        return 0;
    // Reading into a local keeps the caller's record untouched when the read fails or finds
    // nothing.
    CT_AlbumInfo album;
    bool endOfData = false;
    if (!query->ReadRecord(album, &endOfData))
        return 0;
    // The || binds tighter than the ?:, so this is (endOfData || copied) ? 1 : 0. With no row the
    // copy is not even tried.
    return endOfData || album.CopyTo(*m_record) ? 1 : 0;
}

CGetAlbumInfoFromAlbumGuidCmd::CGetAlbumInfoFromAlbumGuidCmd(std::string albumGuid, CT_AlbumInfo* record)
    : m_albumGuid(std::move(albumGuid)), m_record(record)
{
}

int CGetAlbumInfoFromAlbumGuidCmd::Execute(CLiveDB& database)
{
    if (!m_record || m_albumGuid.empty())
        return 0;
    // The record plays two parts: its AlbumGUID field names the column to match, and the record
    // itself receives the row. The value to match is passed separately.
    return database.SelectOne(*m_record, &m_record->AlbumGUID, m_albumGuid) ? 1 : 0;
}

CUpdateAlbumInfoCmd::CUpdateAlbumInfoCmd(const CT_AlbumInfo* record) : m_record(record)
{
}

int CUpdateAlbumInfoCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    // The GUID in the record picks the row, so changing it beforehand aims the update at another
    // row instead of renaming this one.
    return database.Update(*m_record, &m_record->AlbumGUID, m_record->AlbumGUID.GetValue()) ? 1 : 0;
}

CGetNamedAlbumInfoCmd::CGetNamedAlbumInfoCmd(std::string albumName, CT_AlbumInfo* record)
    : m_albumName(std::move(albumName)), m_record(record)
{
}

int CGetNamedAlbumInfoCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    // Rows that are passed over land here and never reach the caller's record.
    CT_AlbumInfo scratch;
    // SelectOne leaves the cursor at the first row again, so the walk below
    // sees every row of the name.
    if (!query || !query->SelectOne(scratch, &m_record->AlbumName, m_albumName))
        return 0;
    for (;;) {
        bool endOfData = false;
        if (!query->ReadRecord(scratch, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        // Of three rows with the name where the second and third have this field set, the second
        // is copied and the walk stops there.
        if (scratch.AlbumIsLocal.IsSet())
            return scratch.CopyTo(*m_record) ? 1 : 0;
    }
}
