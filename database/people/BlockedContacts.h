#pragma once

#include <string>

class CBaseCollection;

// The members whose requests and messages the program refuses. UserGUIDs
// here come from peers: only GUID texts (32 characters of 0-9 and A-F) are
// taken; anything else is never blocked and cannot be blocked. The
// immediate functions answer once their command has run, false or 0 when it
// could not be posted.

// Empties the blocked-contact cache, for the signed-in user's session; it
// is loaded from the table on first use.
void InitBlockedContactCache();

// Asks the table: 1 when the GUID is blocked, else 0.
[[nodiscard]] int DB_IsBlockedContact(const std::string& userGuid);
// The cached test: 1 when the GUID is blocked. Loads the cache on first
// use; while it cannot be loaded the table is asked directly.
[[nodiscard]] int DB_IsBlockedContactCached(const std::string& userGuid);

// Blocks the member (DateBlocked now, ReasonBlockedFlag "0001"): 1 once the
// command ran, even when the member was blocked already; 0 for a text that
// is no GUID or when it could not be posted.
[[nodiscard]] int DB_AddBlockedContact(const std::string& userGuid, const std::string& userName);
[[nodiscard]] bool DB_DeleteBlockedContact(const std::string& userGuid);
void DB_DeleteAllBlockedContacts();

// One CBlockedContactObject per blocked member added to the collection.
[[nodiscard]] bool DB_GetAllBlockedContacts(CBaseCollection* collection);
