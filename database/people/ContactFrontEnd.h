#pragma once

#include <string>

class CBaseCollection;
class CT_ContactBaseInfo;
class CT_DistributionGroupList;

// Contact work on the main database. The queued functions answer true when
// their command was posted; the record or collection must stay alive until
// it has run (callers wait for the database before they read or reuse it).
// The immediate ones answer true once their command has run, found or not:
// a contact was found when the record's relationship flags are set, a group
// when its GroupGUID is. All answer false for a null record or collection
// and when the dispatcher is not running.

// Queued: the record stored as a new contact row.
[[nodiscard]] bool DB_AddContactInfo(const CT_ContactBaseInfo* record);
// Immediate: the same, stored when this returns.
[[nodiscard]] bool DB_AddContactInfoNow(const CT_ContactBaseInfo* record);
// Queued: the record written over the row of its own UserGUID.
[[nodiscard]] bool DB_UpdateContactInfo(const CT_ContactBaseInfo* record);
// Immediate: the same write, done when this returns.
[[nodiscard]] bool DB_UpdateContactInfoNow(const CT_ContactBaseInfo* record);
// Queued: the contact row of the UserGUID read into the record; the second
// text is carried along unused.
[[nodiscard]] bool DB_GetContactInfoQueued(const std::string& userGuid, const std::string& secondText,
                                           CT_ContactBaseInfo* record);
// Immediate: the contact row of the UserGUID read into the record.
[[nodiscard]] bool DB_GetContactInfo(const std::string& userGuid, CT_ContactBaseInfo* record);
// Queued: every contact added to the collection as a live object.
[[nodiscard]] bool DB_FetchContacts(CBaseCollection* collection);
// Immediate: the same, the collection filled when this returns.
[[nodiscard]] bool DB_FetchContactsNow(CBaseCollection* collection);
// Immediate: the contact and every row that refers to it deleted.
[[nodiscard]] bool DB_DeleteContact(const std::string& userGuid);
// Immediate: the group row of the GroupGUID read into the record.
[[nodiscard]] bool DB_GetGroupFromGuid(const std::string& groupGuid, CT_DistributionGroupList* record);
