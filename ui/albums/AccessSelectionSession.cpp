/*
 * Holds the candidates and the chosen members of an access list as four vectors, contacts apart
 * from groups. Load fills the candidates from the contact collection and the group table, then
 * puts the current selection through Add, so stored members pass the same checks as newly picked
 * ones. Add and Remove change the chosen side alone, and Result turns it back into a selection.
 * Members are identified by GUID throughout, not by name.
 */
#include "ui/albums/AccessSelectionSession.h"

#include "core/live/BaseCollection.h"
#include "core/live/CacheStringToPtr.h"
#include "core/live/LiveObject.h"
#include "core/live/Object.h"
#include "core/text/GuidKeyLess.h"
#include "database/people/GroupFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"

#include <algorithm>

namespace {

// Compares through SameGuidKey instead of plain string equality; candidates and chosen members are
// both looked up this way.
std::vector<AccessMember>::const_iterator FindIn(const std::vector<AccessMember>& members, const std::string& guid)
{
    return std::find_if(members.begin(), members.end(),
                        [&guid](const AccessMember& member) { return SameGuidKey(member.guid, guid); });
}

} // namespace

void CAccessSelectionSession::Load(const CPrivateAccessSelection& current)
{
    m_contacts.clear();
    m_groups.clear();
    m_chosenContacts.clear();
    m_chosenGroups.clear();
    if (CBaseCollection* const contacts = ContactCollection.load()) {
        std::vector<CLiveObject*> objects;
        contacts->GetObjects(objects);
        for (CLiveObject* object : objects) {
            const auto* contact = dynamic_cast<CLiveContactObject*>(object);
            // The cast or the record may be null, and then the object is skipped. The record is
            // tested before it is dereferenced.
            if (const CT_ContactBaseInfo* record = contact ? contact->GetTableRecord() : nullptr;
                record && IsConfirmedContact(*record, false))
                m_contacts.push_back({record->UserGUID.GetValue(), GetContactRecordDisplayName(record), false,
                                      IsContactRecordOnline(*record)});
            // Runs for skipped objects too, since every object from GetObjects is released here.
            // It comes last because the record read above belongs to the object.
            object->Release();
        }
    }
    // A failed fetch leaves the groups' side empty.
    CCacheGroupGuidToListPtr groups;
    if (DB_FetchGroups(&groups) != 0)
        for (const auto& [key, value] : groups.Map()) {
            const auto* group = ObjectAs<const CT_DistributionGroupList>(value);
            if (group)
                m_groups.push_back({group->GroupGUID.GetValue(), group->GroupName.GetValue(), true, false});
        }
    // This must follow both candidate lists, because Add accepts only members found there. The
    // result is ignored on purpose: an entry without a candidate is left out.
    for (const PrivateAccessEntry& entry : current.Entries())
        (void)Add(entry.memberGuid);
}

// The pointer leads into m_contacts or m_groups, so it is good only until the next Load refills
// them. Contacts are searched first.
const AccessMember* CAccessSelectionSession::FindCandidate(const std::string& guid) const
{
    if (const auto contact = FindIn(m_contacts, guid); contact != m_contacts.end())
        return &*contact;
    if (const auto group = FindIn(m_groups, guid); group != m_groups.end())
        return &*group;
    return nullptr;
}

bool CAccessSelectionSession::Add(const std::string& guid)
{
    const AccessMember* const member = FindCandidate(guid);
    if (member == nullptr)
        return false;
    // The candidate's own flag picks the list, so the caller passes just a GUID.
    std::vector<AccessMember>& chosen = member->isGroup ? m_chosenGroups : m_chosenContacts;
    if (FindIn(chosen, guid) != chosen.end())
        return false;
    // A copy of the candidate, so the name is the one read by Load, not the one in the stored
    // selection.
    chosen.push_back(*member);
    return true;
}

bool CAccessSelectionSession::Remove(const std::string& guid)
{
    for (std::vector<AccessMember>* chosen : {&m_chosenContacts, &m_chosenGroups})
        if (const auto found = FindIn(*chosen, guid); found != chosen->end()) {
            // Erasing invalidates the iterator, so the search ends here. One removal is enough,
            // since Add keeps a GUID from entering the same list twice.
            chosen->erase(found);
            return true;
        }
    return false;
}

CPrivateAccessSelection CAccessSelectionSession::Result() const
{
    CPrivateAccessSelection result;
    for (const std::vector<AccessMember>* chosen : {&m_chosenContacts, &m_chosenGroups})
        for (const AccessMember& member : *chosen)
            result.Add({member.name, member.guid, member.isGroup});
    return result;
}
