#include "app/services/NetworkCoreStartup.h"

#include "app/services/VadroDatabaseImpl.h"
#include "app/services/VadroNetEventHandlerImpl.h"
#include "core/settings/LiveOption.h"
#include "netcore/signin/DirectorySettings.h"
#include "netcore/VadroNetCore.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<bool> s_started {false};

std::string Read(CLiveOption& settings, const char* name)
{
    std::string value;
    (void)settings.GetStdString(name, value);
    return value;
}

// Local discovery listens on the set port and broadcasts to the set
// address; a setting that does not read as an IPv4 address and a port
// leaves the core's own choice.
void ApplyDiscoverySettings(VadroNetCore& core, CLiveOption& globalSettings)
{
    const std::string address = Read(globalSettings, "DiscoveryAddress");
    std::uint32_t port = 0;
    in_addr parsed {};
    if (!globalSettings.GetDWORD("DiscoveryPort", port) || port == 0 || port > 65535 ||
        inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return;
    PPL_SockAddr to;
    to.SetAddress(ntohl(parsed.s_addr));
    to.SetPort(static_cast<std::uint16_t>(port));
    core.SetDiscoverySettings({static_cast<std::uint16_t>(port), to});
}

// The peers' listener and local discovery bind to the set address; without
// one (or with a text that is no IPv4 address) they listen on every interface.
void ApplyListenAddress(VadroNetCore& core, CLiveOption& globalSettings)
{
    in_addr parsed {};
    if (inet_pton(AF_INET, Read(globalSettings, "ListenAddress").c_str(), &parsed) == 1)
        core.SetListenAddress(ntohl(parsed.s_addr));
}

} // namespace

std::string GetCertificatePath(CLiveOption& globalSettings)
{
    const std::string own = Read(globalSettings, "CertificatePath");
    return own.empty() ? kSystemCertificateBundle : own;
}

VadroNetCore* StartNetworkCore(CLiveOption& globalSettings, IPeerRequestAnswerer& peerRequests)
{
    s_started = true;
    const auto database = MakeRefCounted<VadroDatabaseImpl>();
    const auto handler = MakeRefCounted<VadroNetEventHandlerImpl>();
    VadroNetCore* core = nullptr;
    (void)VadroNetCore::Startup(handler.get(), database.get(), peerRequests, Clock::Real(), &core);
    if (core == nullptr)
        return nullptr;
    core->SetProperty("CertificatePath", GetCertificatePath(globalSettings));
    core->SetPropertyInt("IsFirewalled", 0);
    core->SetProperty("Version", kClientVersion);
    for (const char* name : {"NetworkDirectoryURL", "ServerURL", "ProductCode"})
        core->SetProperty(name, Read(globalSettings, name));
    ApplyDiscoverySettings(*core, globalSettings);
    ApplyListenAddress(*core, globalSettings);
    return core;
}

void ApplyUserIdentityToNetworkCore(VadroNetCore& core, CLiveOption& userSettings)
{
    for (const char* name : {"PublicKey", "PrivateKey", "NetworkDirectoryURL"})
        core.SetProperty(name, Read(userSettings, name));
    const std::string clientGuid = Read(userSettings, "ClientGUID");
    core.SetProperty("ServerURL", Read(userSettings, "ServerURL"));
    // Last: setting the client GUID registers the client's own relay endpoint.
    core.SetProperty("ClientGUID", clientGuid);
}

void StopNetworkCore(VadroNetCore* core, CLiveOption* userSettings)
{
    if (!s_started.exchange(false))
        return;
    if (core != nullptr) {
        std::string server;
        std::string client;
        (void)core->GetRequiredProperty("ServerURL", server, false);
        (void)core->GetRequiredProperty("ClientGUID", client, false);
        if (userSettings != nullptr && userSettings->IsOpen()) {
            userSettings->SetString("ServerURL", server, false);
            userSettings->SetString("ClientGUID", client, false);
        }
    }
    (void)VadroNetCore::Shutdown();
}
