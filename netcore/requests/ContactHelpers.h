#pragma once

#include "database/people/ContactRelations.h"

#include <optional>
#include <string>

class CLiveObject;
class CT_ContactBaseInfo;
class CT_FileInfo;

// The contact work that the sign-in and server-reply code needs, on the
// application's contact collection and the main database. GUIDs count by
// their first 32 characters.

// The record of a contact object; null for another kind or none.
CT_ContactBaseInfo* ContactRecord(CLiveObject* object);

// The name the contact is shown by (its LocalAlias, else Alias, else
// Username); "(Unknown Contact)" for a GUID that is not a contact.
std::string GetContactDisplayName(const std::string& userGuid);
// The same name; none for a GUID that is not a contact.
std::optional<std::string> FindContactDisplayName(const std::string& userGuid);
// The member to address for a file of another member: the first online
// contact on the file's owner machine, else the file's owner.
std::string ResolveFileOwnerClient(const CT_FileInfo& file);
std::string ResolveFileOwnerClient(const std::string& ownerClientGuid, const std::string& ownerMachineGuid);
// Marks the contact changed in the collection, which tells its windows.
void NotifyContactChanged(const std::string& userGuid);

// IsConfirmedContact for a known contact; false for an unknown GUID.
bool IsConfirmedContactGuid(const std::string& userGuid, bool includeRequests);

// Stores the contact's status ("0000" while signed out), fires
// CONTACT_NS_STATUS_CHANGE (owned key, 1 when it came online), tells the
// collection and writes the row, waiting for the database. Nothing for an
// unknown GUID.
void SetContactStatus(const std::string& userGuid, const std::string& status);

// Adds the member as a contact or sets the given flags of the known one (its
// names stay); 0 for the user's own GUID (any case), else 1. While signed in
// a new or offline contact's identity is asked of the server.
int AddOrUpdateContact(const std::string& userGuid, const std::string& username, const std::string& alias,
                       const std::optional<std::string>& meToThem, const std::optional<std::string>& themToMe);
// Adds the member as a contact record with no relation yet, or gives the
// known record the names given (an empty one leaves its name); 0 for the
// user's own GUID, else 1.
int AddOrUpdateContactNames(const std::string& userGuid, const std::string& username, const std::string& alias);
int AddInvitationContact(const std::string& userGuid, const std::string& username, const std::string& alias);
int AddLocalNetworkContact(const std::string& userGuid, const std::string& username, const std::string& alias);
