#include "app/services/VadroNetEventHandlerImpl.h"

#include "app/services/OwnedText.h"
#include "core/BaseCollection.h"
#include "core/Guid.h"
#include "core/LiveOption.h"
#include "core/Log.h"
#include "database/LiveDBObjects.h"
#include "netcore/ContactHelpers.h"
#include "netcore/NetworkApplication.h"

int SenderVerification(SignatureStatus status)
{
    switch (status) {
    case SignatureValid:
        return 0;
    case SignatureInvalid:
        return 3;
    default:
        return 2;
    }
}

int VadroNetEventHandlerImpl::OnPeerRequest(const std::string& peerId, ccm::message& request, SignatureStatus status,
                                            ccm::message& reply)
{
    GuidKey key;
    key.SetStdString(peerId);
    if (INetworkApplication* const app = GetNetworkApplication())
        app->DispatchPeerRequest(key.c_str(), request, reply, SenderVerification(status));
    return 0;
}

void VadroNetEventHandlerImpl::OnHomeProxyError(VNCResult result)
{
    PPL_LogPrint(1, "Switchboard home proxy error: %s - Disconnecting...", GetVNCResultName(result).c_str());
    FireNetEventEmpty(NetEvent::CoRoutingServerFail);
}

void VadroNetEventHandlerImpl::OnLocalPeerFound(const std::string& clientId, const std::string& username,
                                                const std::string& alias)
{
    std::uint32_t disableLocal = 0;
    std::string own;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("DisableAttemptLocalNetwork", disableLocal);
    GetClientGUID(own);

    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(clientId.c_str()));
    CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    // Only a stranger's names are recorded: anyone on the network can claim
    // a known contact's GUID.
    if (record == nullptr && clientId != own && ContactCollection.load() != nullptr)
        (void)AddOrUpdateContact(clientId, username, alias, std::nullopt, std::nullopt);
    if (clientId == own)
        return;
    if (record != nullptr && disableLocal == 0) {
        record->IsLocal.Set(true);
        PPL_LogPrint(0, "Will attempt to communicate locally with: %s", record->Username.GetValue().c_str());
    }
    if (!IsConfirmedContactGuid(clientId, true)) {
        ArgList args;
        for (const std::string* text : {&clientId, &username, &alias})
            AddOwnedText(args, *text);
        INetworkApplication* const app = GetNetworkApplication();
        if (app != nullptr && app->GetEvent(NetEvent::LocalPeerDiscovery) != nullptr)
            FireNetEvent(NetEvent::LocalPeerDiscovery, args);
        else
            args.Release();
    }
}
