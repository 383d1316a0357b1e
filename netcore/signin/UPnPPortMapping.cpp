/*
 * Finds an Internet gateway with miniupnpc and adds TCP port mappings on it. AddUPnPPortMapping
 * collects the settings, wraps MapUPnPPort in a function and hands it to the process's
 * UPnPGatewaySearch, which runs it at once when the gateway is known, or on its own thread after
 * FindUPnPGateway has succeeded. StartUPnPGatewaySearch passes the same address setting, so a
 * search begun early serves the later mappings as long as that setting stays the same.
 */
#include "netcore/signin/UPnPPortMapping.h"

#include "core/runtime/Log.h"
#include "core/settings/LiveOption.h"
#include "netcore/signin/ListenPort.h"
#include "netcore/signin/UPnPGatewaySearch.h"
#include "netcore/shared/NetworkApplication.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <memory>

namespace {

// How long discovery waits for devices to answer, in milliseconds.
constexpr int kDiscoveryMs = 2000;
constexpr int kConflictInMappingEntry = 718;

// Empty, which means a search of the local network, when there is no application, no global
// settings or no such option registered.
std::string GatewayOverride()
{
    std::string url;
    INetworkApplication* const app = GetNetworkApplication();
    CLiveOption* const global = app != nullptr ? app->GlobalSettings() : nullptr;
    if (global != nullptr && global->IsRegistered("UPnPGatewayURL"))
        (void)global->GetStdString("UPnPGatewayURL", url);
    return url;
}

// The gateway that the filled URLs and data describe.
UPnPGateway GatewayOf(const UPNPUrls& urls, const IGDdatas& data)
{
    // Both texts are copied into strings, so the gateway outlives the URLs that FindUPnPGateway
    // frees.
    return {urls.controlURL != nullptr ? urls.controlURL : "", data.first.servicetype};
}

} // namespace

std::optional<UPnPGateway> FindUPnPGateway(const std::string& descriptionUrl)
{
    UPNPUrls urls {};
    IGDdatas data {};
    char lanAddress[64] = {};
    if (!descriptionUrl.empty()) {
        if (UPNP_GetIGDFromUrl(descriptionUrl.c_str(), &urls, &data, lanAddress, sizeof(lanAddress)) != 1)
            return std::nullopt;
    } else {
        PPL_LogPrint(1, "Searching the local network for a UPnP gateway");
        // Every device type is asked at once, so that a network without a
        // gateway costs one wait for answers, not one for each type.
        static const char* const kDeviceTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                                   "urn:schemas-upnp-org:service:WANIPConnection:1",
                                                   "urn:schemas-upnp-org:service:WANPPPConnection:1",
                                                   "upnp:rootdevice", nullptr};
        int error = 0;
        // The final 1 makes discovery ask for all the listed types instead of stopping at the
        // first that answers. The pointer frees the device list on each way out.
        const std::unique_ptr<UPNPDev, void (*)(UPNPDev*)> devices(
            upnpDiscoverDevices(kDeviceTypes, kDiscoveryMs, nullptr, nullptr, 0, 0, 2, &error, 1), freeUPNPDevlist);
        if (!devices)
            return std::nullopt;
        const int found = UPNP_GetValidIGD(devices.get(), &urls, &data, lanAddress, sizeof(lanAddress));
        if (found == 0)
            return std::nullopt;
        // Only 1 and 2 are accepted as gateways. Other non-zero results have filled the URLs too,
        // so these are freed before leaving; 0 has filled nothing.
        if (found != 1 && found != 2) {
            FreeUPNPUrls(&urls);
            return std::nullopt;
        }
    }
    const UPnPGateway gateway = GatewayOf(urls, data);
    FreeUPNPUrls(&urls);
    // A mapping request needs both the control address and the service type, so a gateway lacking
    // either counts as none.
    if (gateway.controlUrl.empty() || gateway.serviceType.empty())
        return std::nullopt;
    return gateway;
}

int MapUPnPPort(const UPnPGateway& gateway, int externalPort, int internalPort, const std::string& localAddress,
                const std::string& description, std::string* external)
{
    if (localAddress.empty())
        return 4;
    const std::string outside = std::to_string(externalPort);
    const std::string inside = std::to_string(internalPort);
    // The library takes the ports as text, the outside one first. The null remote host admits any
    // sender, and the lease of "0" asks for a mapping without an end time.
    const int result =
        UPNP_AddPortMapping(gateway.controlUrl.c_str(), gateway.serviceType.c_str(), outside.c_str(), inside.c_str(),
                            localAddress.c_str(), description.c_str(), "TCP", nullptr, "0");
    if (result == kConflictInMappingEntry)
        return 1;
    if (result != UPNPCOMMAND_SUCCESS)
        return 4;
    // The mapping already stands here: if the address query fails, the result is still 0 and the
    // caller's string stays as it was.
    if (external != nullptr) {
        char address[40] = {};
        if (UPNP_GetExternalIPAddress(gateway.controlUrl.c_str(), gateway.serviceType.c_str(), address) ==
            UPNPCOMMAND_SUCCESS)
            *external = address;
    }
    return 0;
}

void StartUPnPGatewaySearch()
{
    UPnPGatewaySearch::Instance().Start(GatewayOverride());
}

int AddUPnPPortMapping(int externalPort, int internalPort, const char* description, std::string* external)
{
    // The settings are read here, on the caller's thread: a mapping made
    // later on the search's thread reads nothing.
    std::string local;
    // An empty address is passed on and makes MapUPnPPort answer 4 without asking the gateway.
    if (!GetLocalIPAddress(local))
        local.clear();
    // Copied, since the mapping may run after the caller's text is gone.
    const std::string text = description != nullptr ? description : "";
    // The address pointer is handed over beside the function and not captured, because a kept
    // mapping can outlive the caller's string. A first call with no gateway known returns 2, and
    // its mapping later runs with a null address; a call made once the gateway is known returns 0,
    // 1 or 4 and can fill the string.
    return UPnPGatewaySearch::Instance().Map(
        GatewayOverride(),
        [externalPort, internalPort, local, text](const UPnPGateway& gateway, std::string* address) {
            return MapUPnPPort(gateway, externalPort, internalPort, local, text, address);
        },
        external);
}
