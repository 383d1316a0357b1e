#include "netcore/signin/UPnPPortMapping.h"

#include "core/runtime/Log.h"
#include "core/settings/LiveOption.h"
#include "netcore/signin/ListenPort.h"
#include "netcore/NetworkApplication.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <memory>

namespace {

constexpr int kDiscoveryMs = 2000;
constexpr int kConflictInMappingEntry = 718;

std::string GatewayOverride()
{
    std::string url;
    INetworkApplication* const app = GetNetworkApplication();
    CLiveOption* const global = app != nullptr ? app->GlobalSettings() : nullptr;
    if (global != nullptr && global->IsRegistered("UPnPGatewayURL"))
        (void)global->GetStdString("UPnPGatewayURL", url);
    return url;
}

// Finds the gateway: 1 with its URLs filled, else 0.
int FindGateway(UPNPUrls& urls, IGDdatas& data)
{
    char lanAddress[64] = {};
    const std::string url = GatewayOverride();
    if (!url.empty())
        return UPNP_GetIGDFromUrl(url.c_str(), &urls, &data, lanAddress, sizeof(lanAddress)) == 1 ? 1 : 0;
    PPL_LogPrint(1, "Searching the local network for a UPnP gateway");
    int error = 0;
    const std::unique_ptr<UPNPDev, void (*)(UPNPDev*)> devices(
        upnpDiscover(kDiscoveryMs, nullptr, nullptr, 0, 0, 2, &error), freeUPNPDevlist);
    if (!devices)
        return 0;
    const int found = UPNP_GetValidIGD(devices.get(), &urls, &data, lanAddress, sizeof(lanAddress));
    if (found == 0)
        return 0;
    if (found != 1 && found != 2) {
        FreeUPNPUrls(&urls);
        return 0;
    }
    return 1;
}

} // namespace

int AddUPnPPortMapping(int externalPort, int internalPort, const char* description, std::string* external)
{
    UPNPUrls urls {};
    IGDdatas data {};
    if (FindGateway(urls, data) == 0)
        return 2;
    const std::unique_ptr<UPNPUrls, void (*)(UPNPUrls*)> owned(&urls, FreeUPNPUrls);
    if (urls.controlURL == nullptr || data.first.servicetype[0] == '\0')
        return 2;
    std::string local;
    if (!GetLocalIPAddress(local))
        return 4;
    const std::string outside = std::to_string(externalPort);
    const std::string inside = std::to_string(internalPort);
    const int result = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, outside.c_str(), inside.c_str(),
                                           local.c_str(), description, "TCP", nullptr, "0");
    if (result == kConflictInMappingEntry)
        return 1;
    if (result != UPNPCOMMAND_SUCCESS)
        return 4;
    if (external != nullptr) {
        char address[40] = {};
        if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, address) == UPNPCOMMAND_SUCCESS)
            *external = address;
    }
    return 0;
}
