/*
 * Picks the first name in a fixed order that is not empty; a null record gives an empty string.
 */
#include "database/tables/RecordDisplayNames.h"

#include "database/tables/Tables.h"

std::string GetContactRecordDisplayName(const CT_ContactBaseInfo* contact)
{
    if (!contact)
        return {};
    if (std::string name = contact->LocalAlias.GetValue(); !name.empty())
        return name;
    // With LocalAlias empty, Alias "Bo" and Username "bo7", the result is "Bo".
    if (std::string name = contact->Alias.GetValue(); !name.empty())
        return name;
    return contact->Username.GetValue();
}

std::string GetActivityClientDisplayName(const CT_Activity* activity)
{
    if (!activity)
        return {};
    if (std::string alias = activity->ClientAlias.GetValue(); !alias.empty())
        return alias;
    return activity->ClientName.GetValue();
}
