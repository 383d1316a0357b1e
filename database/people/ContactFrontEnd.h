#pragma once

#include <string>

class CBaseCollection;
class CT_ContactBaseInfo;

// Contact work on the main database. The queued functions answer true when
// their command was posted; the record or collection must stay alive until
// it has run (callers wait for the database before they read or reuse it).
// The immediate ones answer true once their command has run, found or not:
// a contact was found when the record's relationship flags are set. All answer false for a null record or collection
// and when the dispatcher is not running.

// Immediate: the record stored as a new contact row.
[[nodiscard]] bool DB_AddContactInfoNow(const CT_ContactBaseInfo* record);
// Queued: the record written over the row of its own UserGUID.
[[nodiscard]] bool DB_UpdateContactInfo(const CT_ContactBaseInfo* record);
// Immediate: the same write, done when this returns.
[[nodiscard]] bool DB_UpdateContactInfoNow(const CT_ContactBaseInfo* record);
// Immediate: the record written over its row, or stored as a new one where
// there is none.
[[nodiscard]] bool DB_StoreContactInfoNow(const CT_ContactBaseInfo* record);
// Immediate: the contact row of the UserGUID read into the record.
[[nodiscard]] bool DB_GetContactInfo(const std::string& userGuid, CT_ContactBaseInfo* record);
// Immediate: every contact added to the collection as a live object.
[[nodiscard]] bool DB_FetchContactsNow(CBaseCollection* collection);
// Immediate: the contact and every row that refers to it deleted.
[[nodiscard]] bool DB_DeleteContact(const std::string& userGuid);
