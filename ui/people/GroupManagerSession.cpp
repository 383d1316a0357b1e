/*
 * Keeps a list of contact groups in memory beside the database and carries out the edits made to
 * them. Load fills m_groups, and Find and Put work on that list alone, while Delete changes the
 * database first and then the list. CreateGroup, UpdateGroup and the member calls write only to
 * the database, so a caller that wants the list to show a created or changed group passes it to
 * Put. Finish then has the group view and the contacts told.
 */
#include "ui/people/GroupManagerSession.h"

#include "core/live/BaseCollection.h"
#include "core/live/CacheStringToPtr.h"
#include "core/live/LiveCollection.h"
#include "core/live/LiveObject.h"
#include "core/live/Object.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/dispatch/RecordCmds.h"
#include "database/people/GroupCmds.h"
#include "database/people/GroupFrontEnd.h"
#include "database/people/GroupMemberEntry.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "ui/people/IContactGroupsView.h"

#include <algorithm>

namespace {

void FillRecord(const ContactGroup& group, CT_DistributionGroupList& record)
{
    record.GroupGUID.SetValue(group.guid);
    record.GroupName.SetValue(group.name);
    record.GroupDescription.SetValue(group.description);
}

// The contact's display name; empty for a member who is no contact.
bool ContactName(const std::string& userGuid, std::string& name)
{
    // The pointer takes over the reference of the found object and holds it until the name has
    // been copied out.
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(userGuid.c_str()));
    const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    if (record == nullptr)
        return false;
    name = GetContactRecordDisplayName(record);
    return true;
}

} // namespace

bool CGroupManagerSession::Load()
{
    CCacheGroupGuidToListPtr groups;
    if (DB_FetchGroups(&groups) == 0)
        return false;
    // Cleared only once the fetch has succeeded, so a failed Load keeps the former list.
    m_groups.clear();
    for (const auto& [guid, value] : groups.Map()) {
        const auto* const record = ObjectAs<const CT_DistributionGroupList>(value);
        if (record)
            m_groups.push_back({record->GroupGUID.GetValue(), record->GroupName.GetValue(),
                                record->GroupDescription.GetValue()});
    }
    return true;
}

// The pointer leads into m_groups, so a later Load, Put or Delete can leave it dangling; copy what
// must outlast them.
const ContactGroup* CGroupManagerSession::Find(const std::string& groupGuid) const
{
    const auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                 [&groupGuid](const ContactGroup& group) { return group.guid == groupGuid; });
    return it != m_groups.end() ? &*it : nullptr;
}

// Matches by guid alone: a known guid has its entry overwritten in place, and a new one goes to
// the end.
void CGroupManagerSession::Put(const ContactGroup& group)
{
    const auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                 [&group](const ContactGroup& known) { return known.guid == group.guid; });
    if (it != m_groups.end())
        *it = group;
    else
        m_groups.push_back(group);
}

bool CGroupManagerSession::Delete(const std::string& guid)
{
    const std::string groupGuid = guid; // the caller's text may be the entry that goes
    const ContactGroup* const group = Find(groupGuid);
    if (group == nullptr || groupGuid.empty())
        return false;
    CT_DistributionGroupList record;
    // The commands work on this copy of the fields, not on the list entry.
    FillRecord(*group, record);
    // The permits are deleted only after the group itself has gone, and a call that brings back no
    // result counts as a failure. The entry leaves m_groups only when both commands succeed.
    const bool deleted = DB_Call([&record, &groupGuid](CLiveDB& database) {
                             CDeleteGroupCmd drop(&record);
                             if (drop.Execute(database) == 0)
                                 return false;
                             // A contact who saw an album only through the group sees it no more.
                             const CT_APermit permit;
                             // PermitGUID is matched against the group's guid here, so this
                             // removes the permits granted to the group as a whole.
                             CSimpleDeleteCmd permits(&permit, &permit.PermitGUID, groupGuid);
                             return permits.Execute(database) != 0;
                         }).value_or(false);
    if (deleted)
        std::erase_if(m_groups, [&groupGuid](const ContactGroup& known) { return known.guid == groupGuid; });
    return deleted;
}

std::vector<GroupContact> CGroupManagerSession::ConfirmedContacts()
{
    std::vector<GroupContact> contacts;
    CBaseCollection* const collection = ContactCollection.load();
    if (collection == nullptr)
        return contacts;
    std::vector<CLiveObject*> objects;
    collection->GetObjects(objects);
    for (CLiveObject* object : objects) {
        if (const CT_ContactBaseInfo* const record = ContactRecord(object);
            record != nullptr && IsConfirmedContact(*record, false))
            contacts.push_back({record->UserGUID.GetValue(), GetContactRecordDisplayName(record)});
        // Every object from GetObjects is released here, including those passed over; the guid and
        // name were copied out before.
        object->Release();
    }
    return contacts;
}

// An empty result can mean an empty guid, a failed fetch or a group without members; the caller
// can't tell them apart.
std::vector<GroupContact> CGroupManagerSession::Members(const std::string& groupGuid)
{
    std::vector<GroupContact> members;
    CCacheGroupGuidToListPtr rows;
    if (groupGuid.empty() || DB_FetchContainedContacts(groupGuid, &rows) == 0)
        return members;
    for (const auto& [userGuid, value] : rows.Map()) {
        std::string name;
        // A member with no record among the contacts is left out of the result, but the stored
        // membership stays.
        if (ContactName(userGuid, name))
            members.push_back({userGuid, name});
    }
    return members;
}

bool CGroupManagerSession::AddMember(const std::string& groupGuid, const std::string& userGuid)
{
    if (groupGuid.empty() || !IsValidGuidString(userGuid))
        return false;
    CT_ContactBaseInfo contact;
    contact.UserGUID.SetValue(userGuid);
    CT_DistributionGroupList group;
    group.GroupGUID.SetValue(groupGuid);
    // The test for an existing membership and the insertion share one database call. Adding a
    // contact who is already a member returns false and writes nothing.
    return DB_Call([&](CLiveDB& database) {
               CT_GroupToContainedContacts row;
               CSimpleSelect2Cmd member(&row, &row.GroupGUID, groupGuid, &row.UserGUID, userGuid);
               // The row counts as found only if it also carries the requested UserGUID, not on
               // the command's result alone.
               if (member.Execute(database) != 0 && row.UserGUID.GetValue() == userGuid)
                   return false;
               CAddGroupContactCmd add(&contact, &group);
               return add.Execute(database) != 0;
           })
        .value_or(false);
}

bool CGroupManagerSession::RemoveMember(const std::string& groupGuid, const std::string& userGuid)
{
    if (groupGuid.empty() || userGuid.empty())
        return false;
    // Group and user guid together name the membership to delete, which is why neither may be
    // empty.
    CGroupMemberEntry entry;
    entry.Membership.GroupGUID.SetValue(groupGuid);
    entry.Membership.UserGUID.SetValue(userGuid);
    return DB_DeleteContainedContact(&entry) != 0;
}

bool CGroupManagerSession::CreateGroup(ContactGroup& group)
{
    CT_DistributionGroupList record;
    if (DB_AddGroup(group.name, group.description, &record) == 0)
        return false;
    // The guid comes from the record that DB_AddGroup filled; on failure the caller's group stays
    // unchanged.
    group.guid = record.GroupGUID.GetValue();
    return true;
}

bool CGroupManagerSession::UpdateGroup(const ContactGroup& group)
{
    // The guid identifies the stored group, so one that has not been through CreateGroup is
    // refused.
    if (group.guid.empty())
        return false;
    CT_DistributionGroupList record;
    FillRecord(group, record);
    return DB_UpdateGroup(&record) != 0;
}

void CGroupManagerSession::RefreshContactPane()
{
    // With no view registered there is nothing to refresh, and the call does nothing.
    if (IContactGroupsView* const view = CurrentInstance<IContactGroupsView>::Get())
        view->RefreshGroups();
}

void CGroupManagerSession::Finish()
{
    RefreshContactPane();
    CAlbumManager::NotifyContactsIfOnline();
}
