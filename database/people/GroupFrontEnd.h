#pragma once

#include <string>

class CCacheStringToPtr;
class CGroupMemberEntry;
class CT_ContactBaseInfo;
class CT_DistributionGroupList;

// Immediate work on the contact groups of the main database: each function
// answers 1 once its command has run (whatever it achieved) and 0 when it
// could not be posted. Callers read the outcome from the map or the rows; a
// refused argument (a null record, an empty GroupGUID) makes the command
// write nothing.

// Every group stored in the map under its GroupGUID.
[[nodiscard]] int DB_FetchGroups(CCacheStringToPtr* groups);
// The group's name and description written over the row of its GroupGUID.
[[nodiscard]] int DB_UpdateGroup(const CT_DistributionGroupList* group);
// The group row and its membership rows deleted.
[[nodiscard]] int DB_DeleteGroup(const CT_DistributionGroupList* group);
// The membership rows of the group stored in the map under their UserGUID.
[[nodiscard]] int DB_FetchContainedContacts(const std::string& groupGuid, CCacheStringToPtr* members);
// The membership rows of the entry's group and user deleted.
[[nodiscard]] int DB_DeleteContainedContact(const CGroupMemberEntry* entry);
