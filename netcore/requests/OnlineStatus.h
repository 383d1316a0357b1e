#pragma once

#include <string>

class CT_ContactBaseInfo;

// The user's own status ("OnlineStatus": "0000" offline, "0001" available,
// "0002" away, "0003" busy, "0004" unavailable) and the chosen one that the
// next sign-in restores ("StickyOnlineStatus"), in the per-user settings.
// Without a user session the user counts as offline.
bool IsOnline();
void GetOnlineStatus(std::string& status);
// Writes the status (and the sticky one unless kept) and fires
// NS_STATUS_CHANGE with 1 when the user went from "0000" to another code,
// else 0; it fires on every call.
void SetOnlineStatus(const std::string& status, bool keepSticky);
// The sticky status back, "0001" when it is not one of "0001" to "0004".
void RestoreStickyOnlineStatus();
bool IsChatUnavailable();

// A contact is online when its StatusFlag is not "0000".
bool IsContactRecordOnline(const CT_ContactBaseInfo& record);
// The same for the contact of a user GUID; false when unknown.
bool IsContactOnline(const std::string& userGuid);
