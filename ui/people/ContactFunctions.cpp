#include "ui/people/ContactFunctions.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ContactNotifications.h"

#include <functional>
#include <vector>

namespace {

// MeToThemTypeFlag of a member this user invited.
constexpr const char* kInvitedByMe = "0002";

// Each contact record of the session's collection, in its order.
void ForEachContact(const std::function<void(const CT_ContactBaseInfo&)>& each)
{
    CBaseCollection* const contacts = ContactCollection.load();
    if (!contacts)
        return;
    std::vector<CLiveObject*> objects;
    contacts->GetObjects(objects);
    for (CLiveObject* object : objects) {
        if (const CT_ContactBaseInfo* record = ContactRecord(object))
            each(*record);
        object->Release();
    }
}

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

std::string ResolveFileOwnerClient(const CT_FileInfo& file)
{
    return ResolveFileOwnerClient(file.OwnerClientGUID.GetValue(), file.OwnerMachineGUID.GetValue());
}

std::string ResolveFileOwnerClient(const std::string& ownerClientGuid, const std::string& ownerMachineGuid)
{
    std::string online;
    // A file of no known machine belongs to its owner alone.
    ForEachContact([&](const CT_ContactBaseInfo& contact) {
        if (online.empty() && !ownerMachineGuid.empty() && contact.MachineGUID.GetValue() == ownerMachineGuid &&
            contact.StatusFlag.GetValue() != kContactStatusOffline)
            online = contact.UserGUID.GetValue();
    });
    return online.empty() ? ownerClientGuid : online;
}

