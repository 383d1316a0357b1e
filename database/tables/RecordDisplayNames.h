#pragma once

#include <string>

class CT_Activity;
class CT_ContactBaseInfo;

// The name a contact row is shown by: the name the user gave it on this
// computer (LocalAlias), else its Alias, else its Username (which may be
// empty). Empty for a null record.
std::string GetContactRecordDisplayName(const CT_ContactBaseInfo* contact);
// The name an activity row is shown and sorted by: ClientAlias, else
// ClientName. Empty for a null record.
std::string GetActivityClientDisplayName(const CT_Activity* activity);
