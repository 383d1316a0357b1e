/*
 * Classifies a contact by comparing its relation flags as exact text with fixed constants, so a
 * flag equal to none of them gives false.
 */
#include "database/people/ContactRelations.h"

#include "database/tables/ContactFlags.h"
#include "database/tables/Tables.h"

#include <string>

bool IsConfirmedContact(const CT_ContactBaseInfo& record, bool includeRequests)
{
    const std::string flag = record.ThemToMeTypeFlag.GetValue();
    if (flag == kContactRelationPrivate || flag == kContactRelationConfirmed)
        return true;
    // A flag of "0004" thus passes only with includeRequests, while "0002" has already passed
    // above.
    return includeRequests && (flag == kContactRelationRequest || flag == kContactRelationLocalNetwork);
}

bool IsLocalNetworkContact(const CT_ContactBaseInfo& record)
{
    return record.ThemToMeTypeFlag.GetValue() == kContactRelationLocalNetwork;
}

bool IsMeToThemType0002(const CT_ContactBaseInfo& record)
{
    return record.MeToThemTypeFlag.GetValue() == kContactRelationPrivate;
}
