#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CCacheStringToPtr;
class CGroupMemberEntry;
class CT_ContactBaseInfo;
class CT_DistributionGroupList;

// Commands on the contact groups of the main database (DistributionGroupList)
// and their members (GroupToContainedContacts). They hold the caller's
// records and maps without owning them; records a fetch stores in a map
// belong to the map's owner. Execute answers 0 for a null record or map
// without touching the database.

// Writes the group's name and description over the row of its GroupGUID; 0
// for an empty GroupGUID.
class CUpdateGroupCmd : public CDatabaseCmd {
public:
    explicit CUpdateGroupCmd(const CT_DistributionGroupList* group);
    int Execute(CLiveDB& database) override;

private:
    const CT_DistributionGroupList* m_group;
};

// Every group as a new record in the map under its GroupGUID (a record met
// again replaces the one stored); a failed read ends the rows like their end.
class CFetchGroupsCmd : public CDatabaseCmd {
public:
    explicit CFetchGroupsCmd(CCacheStringToPtr* groups);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_groups;
};

// Deletes the group row, then its membership rows (only when the first delete
// ran). 0 for an empty GroupGUID, which would match memberships without a
// group.
class CDeleteGroupCmd : public CDatabaseCmd {
public:
    explicit CDeleteGroupCmd(const CT_DistributionGroupList* group);
    int Execute(CLiveDB& database) override;

private:
    const CT_DistributionGroupList* m_group;
};

// A membership row of the contact in the group (a second one for a contact
// that is a member already). 0 for an empty GroupGUID or a contact whose
// UserGUID is not a GUID text.
class CAddGroupContactCmd : public CDatabaseCmd {
public:
    CAddGroupContactCmd(const CT_ContactBaseInfo* contact, const CT_DistributionGroupList* group);
    int Execute(CLiveDB& database) override;

private:
    const CT_ContactBaseInfo* m_contact;
    const CT_DistributionGroupList* m_group;
};

// The membership rows of one group as new records in the map under their
// UserGUID (a user met again replaces the record stored).
class CFetchContainedContactsCmd : public CDatabaseCmd {
public:
    CFetchContainedContactsCmd(std::string groupGuid, CCacheStringToPtr* members);
    int Execute(CLiveDB& database) override;

private:
    std::string m_groupGuid;
    CCacheStringToPtr* m_members;
};

// Deletes the membership rows of the entry's group and user. An empty column
// of the entry is taken from the record its pointer names; when that is empty
// too the answer is 0 and nothing is deleted. An empty column without a
// pointer stays empty.
class CDeleteContainedContactsCmd : public CDatabaseCmd {
public:
    explicit CDeleteContainedContactsCmd(const CGroupMemberEntry* entry);
    int Execute(CLiveDB& database) override;

private:
    const CGroupMemberEntry* m_entry;
};
