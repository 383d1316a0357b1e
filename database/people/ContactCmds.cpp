/*
 * Runs the contact statements on the main database, using the caller's record for the values and
 * its UserGUID field for the condition. The writes check their GUIDs before any statement is
 * built. Storing a contact tries an update and falls back on an insert, while deleting one chains
 * deletes over six tables.
 */
#include "database/people/ContactCmds.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// A record that may make a row: a well-formed UserGUID, and a MachineGUID
// that is empty or well-formed.
bool MayStore(const CT_ContactBaseInfo* record)
{
    // The null test has to stay first: the record is dereferenced right after it, and the add and
    // store commands pass their pointer on unchecked.
    if (!record || !IsValidGuidString(record->UserGUID.GetValue()))
        return false;
    const std::string machineGuid = record->MachineGUID.GetValue();
    return machineGuid.empty() || IsValidGuidString(machineGuid);
}

} // namespace

CAddContactInfoCmd::CAddContactInfoCmd(const CT_ContactBaseInfo* record) : m_record(record)
{
}

int CAddContactInfoCmd::Execute(CLiveDB& database)
{
    return MayStore(m_record) && database.Insert(*m_record) ? 1 : 0;
}

CUpdateContactInfoCmd::CUpdateContactInfoCmd(const CT_ContactBaseInfo* record)
    : m_record(record)
{
}

int CUpdateContactInfoCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::string userGuid = m_record->UserGUID.GetValue();
    if (!IsValidGuidString(userGuid))
        return 0;
    // An update that matches no row succeeds too, so 1 does not prove that a contact was stored
    // under this UserGUID.
    return database.Update(*m_record, &m_record->UserGUID, userGuid) ? 1 : 0;
}

CStoreContactInfoCmd::CStoreContactInfoCmd(const CT_ContactBaseInfo* record)
    : m_record(record)
{
}

int CStoreContactInfoCmd::Execute(CLiveDB& database)
{
    if (!MayStore(m_record))
        return 0;
    const std::string userGuid = m_record->UserGUID.GetValue();
    // An update that matched no row changes nothing: the row is new.
    const std::int64_t before = database.GetConnection().TotalChanges();
    if (!database.Update(*m_record, &m_record->UserGUID, userGuid))
        return 0;
    // SQLite counts a matched row even when the new values equal the old ones. A total going from
    // 10 to 11 means the row existed; one still at 10 leads to the insert.
    if (database.GetConnection().TotalChanges() != before)
        return 1;
    return database.Insert(*m_record) ? 1 : 0;
}

CGetContactInfoCmd::CGetContactInfoCmd(std::string userGuid, std::string secondText, CT_ContactBaseInfo* record)
    : m_userGuid(std::move(userGuid)), m_secondText(std::move(secondText)), m_record(record)
{
}

int CGetContactInfoCmd::Execute(CLiveDB& database)
{
    // The record should come in with empty flags: without a row it is left untouched, and flags
    // from an earlier read would count as found. Unlike the writes, this asks only for a non-empty
    // GUID, not a well-formed one.
    if (!m_record || m_userGuid.empty() ||
        !database.SelectOne(*m_record, &m_record->UserGUID, m_userGuid))
        return 0;
    // A record read for a UserGUID without a row keeps its flags empty.
    const bool found =
        !m_record->ThemToMeTypeFlag.GetValue().empty() && !m_record->MeToThemTypeFlag.GetValue().empty();
    return found ? 1 : 0;
}

CFetchContactsCmd::CFetchContactsCmd(CBaseCollection* collection) : m_collection(collection)
{
}

int CFetchContactsCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_collection)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_ContactBaseInfo columns;
    if (!query || !query->SelectAll(columns))
        return 0;
    // Switched off only once the query has run, so the early returns above cannot leave the
    // collection silent.
    m_collection->SetNotify(false);
    // The result is kept until notification is on again, so a failed read restores it as well.
    const int result = ReadRowsIntoCollection<CLiveContactObject>(*query, *m_collection, FetchEnd::Strict);
    m_collection->SetNotify(true); // fires the pending added event, if any
    return result;
}

CDeleteContactCmd::CDeleteContactCmd(std::string userGuid) : m_userGuid(std::move(userGuid))
{
}

int CDeleteContactCmd::Execute(CLiveDB& database)
{
    if (!IsValidGuidString(m_userGuid))
        return 0;
    const MainNestedTransaction bracket(database);
    // These records stay unfilled; they only name the table and the column to match, which
    // differs: the inbox goes by sender, albums by owner, permits by PermitGUID.
    const CT_ContactBaseInfo contact;
    const CT_BlockedContacts blocked;
    const CT_InBox inbox;
    const CT_GroupToContainedContacts membership;
    const CT_AlbumInfo album;
    const CT_APermit permit;
    // The chain stops at the first failure: if the inbox delete fails, memberships, albums and
    // permits are not tried.
    return database.Delete(contact, &contact.UserGUID, m_userGuid) &&
                   database.Delete(blocked, &blocked.UserGUID, m_userGuid) &&
                   database.Delete(inbox, &inbox.SenderClientGUID, m_userGuid) &&
                   database.Delete(membership, &membership.UserGUID, m_userGuid) &&
                   database.Delete(album, &album.AlbumUserGUID, m_userGuid) &&
                   database.Delete(permit, &permit.PermitGUID, m_userGuid)
               ? 1
               : 0;
}

CGetGroupFromGuidCmd::CGetGroupFromGuidCmd(std::string groupGuid, CT_DistributionGroupList* record)
    : m_groupGuid(std::move(groupGuid)), m_record(record)
{
}

int CGetGroupFromGuidCmd::Execute(CLiveDB& database)
{
    if (!m_record || m_groupGuid.empty())
        return 0;
    // Unlike the contact read, nothing is checked afterwards, so the caller must look at the
    // record to learn whether a group was found.
    return database.SelectOne(*m_record, &m_record->GroupGUID, m_groupGuid) ? 1 : 0;
}
