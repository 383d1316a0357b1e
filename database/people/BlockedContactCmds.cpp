/*
 * Turns each blocked-contact operation into one statement built from a CT_BlockedContacts record,
 * which supplies the table and the column to match. A failed write returns 0 before the cache is
 * reached, so the cache takes over no change that the table refused. Reads answer through the
 * caller's pointers, which must stay valid until Execute has run.
 */
#include "database/people/BlockedContactCmds.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "database/people/BlockedContactCache.h"
#include "database/people/BlockedContactObject.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // Both ranges are bounded, so texts of different length are unequal. The unsigned char
    // parameters keep bytes above 127 within what tolower accepts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

CIsBlockedContactCmd::CIsBlockedContactCmd(std::string userGuid, int* found)
    : m_userGuid(std::move(userGuid)), m_found(found)
{
}

int CIsBlockedContactCmd::Execute(CLiveDB& database)
{
    if (!m_found)
        return 0;
    *m_found = 0;
    // SelectOne also succeeds without a matching row and then leaves the record as it was, so only
    // a record that now holds the GUID asked for counts as found.
    CT_BlockedContacts record;
    if (!database.SelectOne(record, &record.UserGUID, m_userGuid))
        return 0;
    *m_found = EqualNoCase(record.UserGUID.GetValue(), m_userGuid) ? 1 : 0;
    return 1;
}

CDeleteBlockedContactCmd::CDeleteBlockedContactCmd(std::string userGuid)
    : m_userGuid(std::move(userGuid))
{
}

int CDeleteBlockedContactCmd::Execute(CLiveDB& database)
{
    const CT_BlockedContacts record;
    if (!database.Delete(record, &record.UserGUID, m_userGuid))
        return 0;
    BlockedContactCache::Get().Removed(m_userGuid);
    return 1;
}

CGetAllBlockedContactsCmd::CGetAllBlockedContactsCmd(CBaseCollection* collection, int* result)
    : m_collection(collection), m_result(result)
{
}

int CGetAllBlockedContactsCmd::Execute(CLiveDB& database)
{
    const int result = Fetch(database);
    if (m_result)
        *m_result = result;
    return result;
}

int CGetAllBlockedContactsCmd::Fetch(CLiveDB& database)
{
    // Locals are destroyed in reverse order, so the query is gone before the bracket ends.
    const MainNestedTransaction bracket(database);
    if (!m_collection)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_BlockedContacts columns;
    if (!query || !query->SelectAll(columns))
        return 0;
    return ReadRowsIntoCollection<CBlockedContactObject>(*query, *m_collection, FetchEnd::Strict);
}

CAddBlockedContactCmd::CAddBlockedContactCmd(const CT_BlockedContacts* record)
    : m_record(record)
{
}

int CAddBlockedContactCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::string userGuid = m_record->UserGUID.GetValue();
    if (!IsValidGuidString(userGuid) || !database.Insert(*m_record))
        return 0;
    BlockedContactCache::Get().Added(userGuid);
    return 1;
}

CDeleteAllBlockedContactsCmd::CDeleteAllBlockedContactsCmd() {}

int CDeleteAllBlockedContactsCmd::Execute(CLiveDB& database)
{
    const CT_BlockedContacts record;
    if (!database.DeleteAll(record))
        return 0;
    // Empties a loaded cache without unloading it, so the next cached test needs no new read of
    // the table.
    BlockedContactCache::Get().Cleared();
    return 1;
}
