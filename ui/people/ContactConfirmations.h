#pragma once

class CT_ContactBaseInfo;
class CT_DistributionGroupList;

// The questions before a contact or a group is deleted: true only for Yes
// (a closed box keeps it), or at once when the member asked not to be asked
// again ("ContactDeleteConfirm", "GroupDeleteConfirm"); false for no record.
bool ConfirmContactDelete(const CT_ContactBaseInfo* contact);
bool ConfirmGroupDelete(const CT_DistributionGroupList* group);
