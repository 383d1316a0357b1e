/*
 * Asks the server for peers' network identities and writes the answers into contact records. A
 * request puts each id into a shared pending set before it is sent, which keeps the same peer from
 * being asked twice; an answer, a release or a clear takes it out again. StoreIdentity then
 * updates the contact it finds or builds a new one, in memory and in the database. One mutex
 * covers both the set and the whole handling of an answer.
 */
#include "netcore/requests/PeerIdentityRequests.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/Log.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/requests/IServerReplyCore.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"

#include <mutex>
#include <set>

namespace {

// A std::mutex is not recursive: code that runs under it, StoreIdentity included, must not call
// the public functions below on the same thread, or it would block on itself.
std::mutex& IdentityLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& PendingIdentitySet()
{
    static std::set<std::string> pending;
    return pending;
}

void StoreIdentity(IServerReplyCore* core, const csm::PeerNetworkIdentity& entry)
{
    GuidKey key;
    key.SetStdString(entry.PeerGUID);
    // The id becomes the key of a contact's record: only a client id is taken.
    if (!IsPeerClientId(key.c_str()))
        return;
    if (core)
        (void)core->DropRelayedRoutes(entry.PeerGUID);
    // Without a collection nothing is stored, although the relayed routes have already been
    // dropped by then.
    CBaseCollection* const contacts = ContactCollection.load();
    if (contacts == nullptr)
        return;
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(key.c_str()));
    // Owns the record only when the contact is new, and so also tells the insert from the update
    // further down. For a known contact it stays null and the record belongs to the contact
    // object.
    std::unique_ptr<CT_ContactBaseInfo> created;
    CT_ContactBaseInfo* record = ContactRecord(contact.get());
    if (record == nullptr) {
        created = std::make_unique<CT_ContactBaseInfo>();
        record = created.get();
        record->MeToThemTypeFlag.SetValue("0001");
        record->ThemToMeTypeFlag.SetValue("0001");
        record->UserGUID.SetValue(key.c_str());
        record->StatusFlag.SetValue("0000");
    }
    record->Username.SetValue(entry.Username);
    record->PublicKey.SetValue(entry.PublicKey);
    record->Alias.SetValue(entry.Alias);
    record->Version.SetValue(entry.Version);
    // An entry without network details leaves the addresses and ports of a known contact as they
    // were.
    if (const csm::NetworkInfo* const info = entry.NetworkInfo.get()) {
        record->IsFirewalled.Set(info->IsFirewalled);
        record->MachineGUID.SetValue(info->MachineGUID);
        record->ExternalHostname.SetValue(info->ExternalIPAddress);
        record->InternalHostname.SetValue(info->InternalIPAddress);
        record->HomeProxyHostname.SetValue(info->HomeProxyHostname);
        record->HomeProxyNodeID.SetValue(info->HomeProxyNodeID);
        record->ExternalPort.SetValue(info->ExternalPort);
        record->InternalPort.SetValue(info->InternalPort);
        record->HomeProxyPort.SetValue(info->HomeProxyPort);
        PPL_LogPrint(0,
                     "  %s (%s, %s) is at:\n     External: %s:%d\n     Internal: %s:%d\n     Home Proxy: %s:%d (%s)\n"
                     "     Firewalled: %s",
                     entry.Username.c_str(), entry.PeerGUID.c_str(), entry.Version.c_str(),
                     info->ExternalIPAddress.c_str(), info->ExternalPort, info->InternalIPAddress.c_str(),
                     info->InternalPort, info->HomeProxyHostname.c_str(), info->HomeProxyPort,
                     info->HomeProxyNodeID.c_str(), info->IsFirewalled ? "true" : "false");
    }
    // The database write comes first in both branches. For a new contact the order matters, since
    // the move gives the record away and the raw pointer must not be relied on afterwards.
    if (created) {
        (void)DB_AddContactInfoNow(record);
        (void)AddRecordObject<CLiveContactObject>(*contacts, std::move(created));
    } else {
        (void)DB_UpdateContactInfoNow(record);
        (void)contacts->NotifyChanged(key.c_str());
    }
    // Comes last, when a new contact has already been offered to the collection.
    SetContactStatus(key.c_str(), entry.Status);
}

} // namespace

void RequestPeerNetworkIdentities(const std::vector<std::string>& peerIds)
{
    const std::lock_guard lock(IdentityLock());
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& request = message->request->Add<csm::GetPeerNetworkIdentity>();
    for (const std::string& id : peerIds) {
        // Also drops duplicates within one call: for the list A, A, B the first A becomes pending,
        // the second is skipped, and the request carries A and B.
        if (PendingIdentitySet().contains(id) || IsContactOnline(id))
            continue;
        request.PeerGUIDs.push_back(id);
        PendingIdentitySet().insert(id);
    }
    // Sent with the lock still held, so no other thread sees the set half filled. The result is
    // not looked at; the ids stay pending until something removes them.
    if (!request.PeerGUIDs.empty())
        (void)SendServerMessage(std::move(message), GetServerResponseEvent());
}

void RequestPeerNetworkIdentity(const std::string& peerId)
{
    RequestPeerNetworkIdentities({peerId});
}

void ClearPendingIdentityRequests()
{
    const std::lock_guard lock(IdentityLock());
    PendingIdentitySet().clear();
}

void ReleasePendingIdentityRequests(const std::vector<std::string>& peerIds)
{
    const std::lock_guard lock(IdentityLock());
    for (const std::string& id : peerIds)
        PendingIdentitySet().erase(id);
}

std::vector<std::string> GetPendingIdentityRequests()
{
    const std::lock_guard lock(IdentityLock());
    // Builds a copy from the set's range while the lock is held, so the caller gets a sorted
    // snapshot that later requests do not change.
    return {PendingIdentitySet().begin(), PendingIdentitySet().end()};
}

void Process_GetPeerNetworkIdentityResponse(IServerReplyCore* core,
                                            const std::vector<std::unique_ptr<csm::PeerNetworkIdentity>>& entries)
{
    const std::lock_guard lock(IdentityLock());
    PPL_LogPrint(0, "Process_GetPeerNetworkIdentityResponse:");
    std::string own;
    (void)GetClientGUID(own);
    CBaseCollection* const contacts = ContactCollection.load();
    // Change notices are switched off for the whole batch and back on after the loop; an early
    // return added in between would leave them off.
    if (contacts)
        contacts->SetNotify(false);
    for (const auto& entry : entries) {
        // Erased before the entry is examined, so a peer whose entry StoreIdentity turns down can
        // still be asked about again.
        PendingIdentitySet().erase(entry->PeerGUID);
        if (entry->PeerGUID != own) {
            StoreIdentity(core, *entry);
            continue;
        }
        if (CLiveOption* const settings = GetUserSettings()) {
            settings->SetString("ScreenName", entry->Alias, false);
            settings->SetString("ISOLanguage", entry->ISOLanguage, false);
            settings->SetString("ISOCountry", entry->ISOCountry, false);
        }
        // Fired even when there are no settings to write to.
        FireNetEvent<NetEvent::MyPeerIdentityChange>();
    }
    if (contacts)
        contacts->SetNotify(true);
}
