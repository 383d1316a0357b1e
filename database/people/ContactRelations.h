#pragma once

class CT_ContactBaseInfo;

// What a contact record's relation flags say (database/tables/ContactFlags.h).

// ThemToMeTypeFlag "0002" or "0003"; with requests also "0004" or "0005".
bool IsConfirmedContact(const CT_ContactBaseInfo& record, bool includeRequests);
// ThemToMeTypeFlag "0005": a member seen on the local network.
bool IsLocalNetworkContact(const CT_ContactBaseInfo& record);
// MeToThemTypeFlag "0002": a member this user invited to a private album.
bool IsMeToThemType0002(const CT_ContactBaseInfo& record);
