/*
 * Turns requests on contact groups and their memberships into calls on the CLiveDB passed to
 * Execute. Each command tests its pointers first, so a null argument ends with 0 before a
 * statement runs. Table records play two parts here: filled ones carry the values to write, and
 * blank ones only name a table and its columns, with the key value passed beside the column's
 * address. The constructors keep raw pointers, so the records and maps must stay alive until
 * Execute has returned.
 */
#include "database/people/GroupCmds.h"

#include "core/live/CacheStringToPtr.h"
#include "core/text/Guid.h"
#include "database/tables/DBField.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/GroupMemberEntry.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <string>

namespace {

// The entry's column, or the column of the record behind the pointer when the
// entry's is empty; false when both are empty.
bool CompleteColumn(const CTextField& column, const CTextField* fallback, std::string& value)
{
    value = column.GetValue();
    // The entry's own value wins, and the fallback is read only when that is empty. An empty
    // column with a fallback holding "G1" gives value "G1" and true.
    if (value.empty() && fallback) {
        value = fallback->GetValue();
        return !value.empty();
    }
    return true;
}

} // namespace

CUpdateGroupCmd::CUpdateGroupCmd(const CT_DistributionGroupList* group) : m_group(group) {}

int CUpdateGroupCmd::Execute(CLiveDB& database)
{
    if (!m_group)
        return 0;
    const std::string groupGuid = m_group->GroupGUID.GetValue();
    if (groupGuid.empty())
        return 0;
    return database.Update(*m_group, &m_group->GroupGUID, groupGuid) ? 1 : 0;
}

CFetchGroupsCmd::CFetchGroupsCmd(CCacheStringToPtr* groups) : m_groups(groups) {}

int CFetchGroupsCmd::Execute(CLiveDB& database)
{
    if (!m_groups)
        return 0;
    const CT_DistributionGroupList columns;
    // The null filter column with an empty value asks for all rows. CFetchContainedContactsCmd
    // makes the same call with a column and a GUID to narrow it to one group.
    return FetchRowsIntoMap(database, &m_groups->Map(), columns, columns.GroupGUID, nullptr, {});
}

CDeleteGroupCmd::CDeleteGroupCmd(const CT_DistributionGroupList* group) : m_group(group) {}

int CDeleteGroupCmd::Execute(CLiveDB& database)
{
    if (!m_group)
        return 0;
    const std::string groupGuid = m_group->GroupGUID.GetValue();
    if (groupGuid.empty())
        return 0;
    // Opened after the checks, so a refused group opens no bracket, and held until return, so that
    // it spans both deletes.
    const MainNestedTransaction bracket(database);
    const CT_GroupToContainedContacts members;
    return database.Delete(*m_group, &m_group->GroupGUID, groupGuid) &&
                   database.Delete(members, &members.GroupGUID, groupGuid)
               ? 1
               : 0;
}

CAddGroupContactCmd::CAddGroupContactCmd(const CT_ContactBaseInfo* contact, const CT_DistributionGroupList* group)
    : m_contact(contact), m_group(group)
{
}

int CAddGroupContactCmd::Execute(CLiveDB& database)
{
    if (!m_contact || !m_group)
        return 0;
    CT_GroupToContainedContacts row;
    row.GroupGUID.SetValue(m_group->GroupGUID.GetValue());
    row.UserGUID.SetValue(m_contact->UserGUID.GetValue());
    // The two keys follow different rules: a GroupGUID only has to be non-empty, while the
    // UserGUID must have the form of a GUID.
    if (row.GroupGUID.GetValue().empty() || !IsValidGuidString(row.UserGUID.GetValue()))
        return 0;
    return database.Insert(row) ? 1 : 0;
}

CFetchContainedContactsCmd::CFetchContainedContactsCmd(std::string groupGuid, CCacheStringToPtr* members)
    : m_groupGuid(std::move(groupGuid)), m_members(members)
{
}

int CFetchContainedContactsCmd::Execute(CLiveDB& database)
{
    if (!m_members)
        return 0;
    const CT_GroupToContainedContacts columns;
    return FetchRowsIntoMap(database, &m_members->Map(), columns, columns.UserGUID, &columns.GroupGUID, m_groupGuid);
}

CDeleteContainedContactsCmd::CDeleteContainedContactsCmd(const CGroupMemberEntry* entry)
    : m_entry(entry)
{
}

int CDeleteContainedContactsCmd::Execute(CLiveDB& database)
{
    if (!m_entry)
        return 0;
    std::string groupGuid;
    std::string userGuid;
    if (!CompleteColumn(m_entry->Membership.GroupGUID, m_entry->Group ? &m_entry->Group->GroupGUID : nullptr,
                        groupGuid) ||
        !CompleteColumn(m_entry->Membership.UserGUID, m_entry->Contact ? &m_entry->Contact->UserGUID : nullptr,
                        userGuid))
        return 0;
    // Stays blank, since it only supplies the table and the two key columns; the values to match
    // are the two strings.
    const CT_GroupToContainedContacts row;
    return database.Delete2(row, &row.GroupGUID, &row.UserGUID, groupGuid, userGuid) ? 1 : 0;
}
