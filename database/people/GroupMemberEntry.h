#pragma once

#include "database/tables/Tables.h"

// One entry of the group manager window's member list: the membership row
// (GroupGUID, UserGUID) and, when the window has them, the group's record and
// the member's contact record, which complete an empty column of the row.
// The entry does not own the two records.
class CGroupMemberEntry {
public:
    CGroupMemberEntry() = default;
    virtual ~CGroupMemberEntry();
    CGroupMemberEntry(const CGroupMemberEntry&) = delete;
    CGroupMemberEntry& operator=(const CGroupMemberEntry&) = delete;

    CT_GroupToContainedContacts Membership;
    const CT_DistributionGroupList* Group = nullptr;
    const CT_ContactBaseInfo* Contact = nullptr;
};
