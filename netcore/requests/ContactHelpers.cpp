/*
 * Finds, adds and changes contact records in the session's live collection and carries the changes
 * to the database. A known contact is looked up by GUID, its record is changed in place, the
 * collection is told and the row is written. A new one is written as a row first and then given to
 * the collection. AddOrUpdateContact also settles the online status afterwards; the invitation and
 * local network forms only choose its flags, while AddOrUpdateContactNames leaves relations and
 * status of a known contact alone. A record pointer may be used only while the object it came from
 * is held.
 */
#include "netcore/requests/ContactHelpers.h"

#include "core/live/BaseCollection.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/peers/PeerMessageArgs.h"
#include "database/tables/ContactFlags.h"

#include <strings.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The result points into the object, so use it only while `contact` keeps its reference.
CT_ContactBaseInfo* RecordOf(const CLiveObjectPtr<CLiveObject>& contact)
{
    return ContactRecord(contact.get());
}

// A new contact record, offline, stored and given to the collection.
void AddContactRecord(const GuidKey& key, const std::string& username, const std::string& alias,
                      const std::string& meToThem, const std::string& themToMe)
{
    auto created = std::make_unique<CT_ContactBaseInfo>();
    created->UserGUID.SetValue(key.c_str());
    created->Username.SetValue(username);
    created->Alias.SetValue(alias);
    created->MeToThemTypeFlag.SetValue(meToThem);
    created->ThemToMeTypeFlag.SetValue(themToMe);
    created->StatusFlag.SetValue(kContactStatusOffline);
    (void)DB_AddContactInfoNow(created.get());
    // The row is written before this point because the move gives the record away. Without a
    // collection the record is freed on return and only the database write has been attempted.
    if (CBaseCollection* const contacts = ContactCollection.load())
        (void)AddRecordObject<CLiveContactObject>(*contacts, std::move(created));
}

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
        // GetObjects hands out a reference with each object. It is given back here for objects
        // without a contact record too, and only after `each` has finished with the record.
        object->Release();
    }
}

} // namespace

CT_ContactBaseInfo* ContactRecord(CLiveObject* object)
{
    auto* const contact = dynamic_cast<CLiveContactObject*>(object);
    return contact != nullptr ? contact->GetTableRecord() : nullptr;
}

std::string GetContactDisplayName(const std::string& userGuid)
{
    if (std::optional<std::string> name = FindContactDisplayName(userGuid))
        return std::move(*name);
    // The literal covers a string table that has no text for the id, so the caller gets a name to
    // show in either case.
    return LoadStringResource(IDS_UNKNOWN_CONTACT).value_or("(Unknown Contact)");
}

std::optional<std::string> FindContactDisplayName(const std::string& userGuid)
{
    CLiveObjectPtr<CLiveObject> contact;
    // Attach takes over the reference that the lookup returned. It lasts to the end of the
    // function, which keeps `record` valid while the name is built.
    contact.Attach(FindContactObject(userGuid.c_str()));
    if (const CT_ContactBaseInfo* const record = RecordOf(contact))
        return GetContactRecordDisplayName(record);
    return std::nullopt;
}

void NotifyContactChanged(const std::string& userGuid)
{
    CBaseCollection* const contacts = ContactCollection.load();
    if (!contacts)
        return;
    GuidKey key;
    key.SetStdString(userGuid);
    (void)contacts->NotifyChanged(key.c_str());
}

bool IsConfirmedContactGuid(const std::string& userGuid, bool includeRequests)
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(userGuid.c_str()));
    const CT_ContactBaseInfo* const record = RecordOf(contact);
    return record != nullptr && IsConfirmedContact(*record, includeRequests);
}

void SetContactStatus(const std::string& userGuid, const std::string& status)
{
    // While the user is signed out, a contact cannot be stored as online: a "0002" given then is
    // kept as "0000".
    const std::string stored = IsOnline() ? status : kContactStatusOffline;
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(userGuid.c_str()));
    CT_ContactBaseInfo* const record = RecordOf(contact);
    if (record == nullptr)
        return;
    // Compared before the new status overwrites the old one. "0000" to "0001" gives true; "0001"
    // to "0002" and "0001" to "0000" give false.
    const bool cameOnline = record->StatusFlag.GetValue() == kContactStatusOffline && stored != kContactStatusOffline;
    record->StatusFlag.SetValue(stored);

    GuidKey key;
    key.SetStdString(userGuid);
    // The event gets its own copy of the key text, as `key` ends with this function. The record
    // already has the new status when the event fires.
    FireNetEvent<NetEvent::ContactNsStatusChange>(std::string(key.c_str()), cameOnline);

    NotifyContactChanged(userGuid);
    (void)DB_UpdateContactInfoNow(record); // a session that is gone keeps nothing
}

int AddOrUpdateContact(const std::string& userGuid, const std::string& username, const std::string& alias,
                       const std::optional<std::string>& meToThem, const std::optional<std::string>& themToMe)
{
    std::string own;
    (void)GetClientGUID(own);
    if (strcasecmp(own.c_str(), userGuid.c_str()) == 0)
        return 0;
    GuidKey key;
    key.SetStdString(userGuid);
    // The id becomes the key of the contact's record: only a client id is
    // taken, whoever named it (a directory, an invitation, a peer).
    if (!IsPeerClientId(key.c_str()))
        return 0;
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(key.c_str()));
    if (CT_ContactBaseInfo* const record = RecordOf(contact)) {
        // A flag that was not given keeps its stored value; the names passed in are ignored for a
        // known contact.
        if (meToThem)
            record->MeToThemTypeFlag.SetValue(*meToThem);
        if (themToMe)
            record->ThemToMeTypeFlag.SetValue(*themToMe);
        NotifyContactChanged(userGuid);
        (void)DB_StoreContactInfoNow(record);
    } else {
        // For a new contact a missing flag becomes kContactRelationNew, since there is no stored
        // value to keep.
        AddContactRecord(key, username, alias, meToThem.value_or(kContactRelationNew),
                         themToMe.value_or(kContactRelationNew));
    }
    // A record just added is offline, so it takes the identity request. A contact already online
    // is set to "0001", which fires the status event with `cameOnline` false. While signed out
    // neither happens.
    if (IsOnline()) {
        if (IsContactOnline(key.c_str()))
            SetContactStatus(key.c_str(), "0001");
        else
            RequestPeerNetworkIdentity(key.c_str());
    }
    return 1;
}

int AddOrUpdateContactNames(const std::string& userGuid, const std::string& username, const std::string& alias)
{
    std::string own;
    (void)GetClientGUID(own);
    if (strcasecmp(own.c_str(), userGuid.c_str()) == 0)
        return 0;
    GuidKey key;
    key.SetStdString(userGuid);
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(key.c_str()));
    CT_ContactBaseInfo* const record = RecordOf(contact);
    if (record == nullptr) {
        AddContactRecord(key, username, alias, kContactRelationNew, kContactRelationNew);
        return 1;
    }
    // A name the caller does not know leaves the known one.
    bool changed = false;
    // Runs the same test on both fields. With a stored Username "ann" and Alias "A", the arguments
    // "" and "B" keep "ann" and change the alias. If neither differs, the collection is not told
    // and no row is written.
    for (auto [field, value] : {std::pair{&record->Username, &username}, std::pair{&record->Alias, &alias}}) {
        if (!value->empty() && field->GetValue() != *value) {
            field->SetValue(*value);
            changed = true;
        }
    }
    if (changed) {
        NotifyContactChanged(key.c_str());
        (void)DB_StoreContactInfoNow(record);
    }
    return 1;
}

int AddInvitationContact(const std::string& userGuid, const std::string& username, const std::string& alias)
{
    // Only the ThemToMe flag is given: a known contact keeps its MeToThem flag, and a new one
    // starts with kContactRelationNew there.
    return AddOrUpdateContact(userGuid, username, alias, std::nullopt, std::string(kContactRelationConfirmed));
}

int AddLocalNetworkContact(const std::string& userGuid, const std::string& username, const std::string& alias)
{
    return AddOrUpdateContact(userGuid, username, alias, std::nullopt, std::string(kContactRelationLocalNetwork));
}

std::string ResolveFileOwnerClient(const CT_FileInfo& file)
{
    return ResolveFileOwnerClient(file.OwnerClientGUID.GetValue(), file.OwnerMachineGUID.GetValue());
}

std::string ResolveFileOwnerClient(const std::string& ownerClientGuid, const std::string& ownerMachineGuid)
{
    // ForEachContact cannot be stopped early, so a filled `online` makes the later contacts fail
    // the test and the first match in collection order wins.
    std::string online;
    // A file of no known machine belongs to its owner alone.
    ForEachContact([&](const CT_ContactBaseInfo& contact) {
        if (online.empty() && !ownerMachineGuid.empty() && contact.MachineGUID.GetValue() == ownerMachineGuid &&
            contact.StatusFlag.GetValue() != kContactStatusOffline)
            online = contact.UserGUID.GetValue();
    });
    // No online contact on that machine, or an empty machine GUID, leaves the file's owner as the
    // one to address, whether or not that owner is online.
    return online.empty() ? ownerClientGuid : online;
}

