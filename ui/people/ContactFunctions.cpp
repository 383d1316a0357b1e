#include "ui/people/ContactFunctions.h"

#include "core/live/BaseCollection.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ContactNotifications.h"

namespace {

// MeToThemTypeFlag of a member this user invited.
constexpr const char* kInvitedByMe = "0002";

} // namespace

int AddInvitedContact(const std::string& userGuid, const std::string& username, const std::string& alias)
{
    const int added = AddOrUpdateContact(userGuid, username, alias, std::string(kInvitedByMe), std::nullopt);
    if (added == 1)
        (void)SendPermissionUpdate(userGuid);
    return added;
}

int RemoveContact(CT_ContactBaseInfo* contact)
{
    if (!contact)
        return 1;
    const std::string userGuid = contact->UserGUID.GetValue();
    if (contact->MeToThemTypeFlag.GetValue() != kContactRelationNew) {
        contact->ThemToMeTypeFlag.SetValue(kContactRelationNew);
        NotifyContactChanged(userGuid);
        (void)DB_UpdateContactInfoNow(contact); // a row that could not be written changes at the next update
        return 1;
    }
    // The record may be the collection's own: take what is needed first.
    GuidKey key;
    key.SetStdString(userGuid);
    if (CBaseCollection* const contacts = ContactCollection.load())
        (void)contacts->RemoveByKey(key.c_str());
    (void)DB_DeleteContact(userGuid);
    return 1;
}
