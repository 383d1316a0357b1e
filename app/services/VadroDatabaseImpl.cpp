/*
 * Answers the network core's questions about a peer from the contact records, or from the user
 * settings when the peer is this user, and writes changes back. An update copies the flagged
 * fields under the record's lock, stores the record, tells the contact collection, and last passes
 * on the status. Both methods look the contact up anew on a call and return VNC_NoRecord when
 * there is none.
 */
#include "app/services/VadroDatabaseImpl.h"

#include "core/live/BaseCollection.h"
#include "core/live/LockPolicy.h"
#include "core/text/Guid.h"
#include "core/settings/LiveOption.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/signin/DirectorySettings.h"
#include "netcore/shared/NetworkApplication.h"
#include "protocol/VNCResult.h"

namespace {

std::string UserText(const char* name)
{
    std::string value;
    // With no settings object the text stays empty; a failed read is not reported either.
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString(name, value);
    return value;
}

int UserNumber(const char* name)
{
    // Starts at 0, which is what a caller gets without a settings object.
    std::uint32_t value = 0;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD(name, value);
    return static_cast<int>(value);
}

// The identity's fields that the flags name, into the contact's record.
void CopyIdentityFields(CT_ContactBaseInfo& record, int fields, const PeerNetworkIdentity& identity)
{
    // Each flag is tested by itself, so they combine: 0x3 copies hosts and ports and leaves the
    // rest. kIdentityStatus has no branch here; UpdatePeerIdentity passes the status on itself.
    if ((fields & kIdentityHosts) != 0) {
        record.InternalHostname.SetValue(identity.internalAddress);
        record.ExternalHostname.SetValue(identity.externalAddress);
        record.HomeProxyHostname.SetValue(identity.homeProxyHost);
    }
    if ((fields & kIdentityPorts) != 0) {
        record.HomeProxyPort.SetValue(identity.homeProxyPort);
        record.InternalPort.SetValue(identity.internalPort);
        record.ExternalPort.SetValue(identity.externalPort);
    }
    if ((fields & kIdentityNodeId) != 0)
        record.HomeProxyNodeID.SetValue(identity.homeProxyNodeId);
    if ((fields & kIdentityPublicKey) != 0)
        record.PublicKey.SetValue(identity.publicKey);
    if ((fields & kIdentityFirewalled) != 0)
        record.IsFirewalled.Set(identity.firewalled);
    if ((fields & kIdentityLocal) != 0)
        record.IsLocal.Set(identity.sameNetwork);
    if ((fields & kIdentityAlias) != 0)
        record.Alias.SetValue(identity.screenName);
    if ((fields & kIdentityVersion) != 0)
        record.Version.SetValue(identity.clientVersion);
}

} // namespace

int VadroDatabaseImpl::GetPeerIdentity(const std::string& peerId, int requirements, PeerNetworkIdentity& identity)
{
    // This user is answered from the settings, before any contact is looked up. requirements is
    // not tested here, so an empty home proxy host still gives VNC_OK.
    if (peerId == UserText("ClientGUID")) {
        identity.internalAddress = "localhost";
        identity.externalAddress = "localhost";
        identity.homeProxyHost = UserText("HomeProxyHostname");
        identity.homeProxyPort = UserNumber("HomeProxyPort");
        identity.homeProxyNodeId = UserText("HomeProxyNodeID");
        identity.internalPort = UserNumber("ListenPort");
        identity.externalPort = UserNumber("ListenPort");
        identity.statusCode = "0001";
        identity.publicKey = UserText("PublicKey");
        identity.firewalled = false;
        identity.sameNetwork = true;
        identity.screenName = UserText("ScreenName");
        identity.clientVersion = kClientVersion;
        return VNC_OK;
    }
    // Declared before the lock and so released after it, as locals go in reverse order.
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(peerId.c_str()));
    const CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    if (record == nullptr)
        return VNC_NoRecord;
    // One copy of the contact as it stands: an update meanwhile must not
    // give a new host with an old port.
    const ScopedObjectLock lock(record);
    identity.internalAddress = record->InternalHostname.GetValue();
    identity.externalAddress = record->ExternalHostname.GetValue();
    identity.homeProxyHost = record->HomeProxyHostname.GetValue();
    identity.homeProxyPort = record->HomeProxyPort.GetValue();
    identity.internalPort = record->InternalPort.GetValue();
    identity.externalPort = record->ExternalPort.GetValue();
    identity.homeProxyNodeId = record->HomeProxyNodeID.GetValue();
    identity.statusCode = record->StatusFlag.GetValue();
    identity.publicKey = record->PublicKey.GetValue();
    identity.firewalled = record->IsFirewalled.IsSet();
    identity.sameNetwork = record->IsLocal.IsSet();
    identity.screenName = record->Alias.GetValue();
    identity.clientVersion = record->Version.GetValue();
    // Only the hosts are enforced: with an empty home proxy host, 0x3 gives VNC_NoRecord and 0x2
    // gives VNC_OK. identity has been filled by then in either case.
    if ((requirements & kIdentityHosts) != 0 &&
        (identity.internalAddress.empty() || identity.externalAddress.empty() || identity.homeProxyHost.empty()))
        return VNC_NoRecord;
    return VNC_OK;
}

int VadroDatabaseImpl::UpdatePeerIdentity(const std::string& peerId, int fields, const PeerNetworkIdentity& identity)
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(peerId.c_str()));
    CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    if (record == nullptr)
        return VNC_NoRecord;
    {
        // The fields change together for a reader of the contact.
        const ScopedObjectLock lock(record);
        // The lock ends with this block, so the store and the notification below run without it.
        CopyIdentityFields(*record, fields, identity);
    }
    (void)DB_UpdateContactInfoNow(record); // a session that is gone keeps nothing
    GuidKey key;
    key.SetStdString(peerId);
    // Loaded once, so the pointer tested is the pointer used; without a collection the
    // notification is skipped.
    if (CBaseCollection* const contacts = ContactCollection.load())
        (void)contacts->NotifyChanged(key.c_str());
    // Comes last, once the other fields are in the record.
    if ((fields & kIdentityStatus) != 0)
        SetContactStatus(key.c_str(), identity.statusCode);
    return VNC_OK;
}

void VadroDatabaseImpl::GetScreenName(std::string& name)
{
    // Replaces what name held, with an empty text when there is no settings object.
    name = UserText("ScreenName");
}
