#include "app/services/NetworkCoreStartup.h"

#include "app/services/VadroDatabaseImpl.h"
#include "app/services/VadroNetEventHandlerImpl.h"
#include "core/settings/LiveOption.h"
#include "netcore/directory/DirectorySettings.h"
#include "netcore/VadroNetCore.h"

#include <atomic>

namespace {

std::atomic<bool> s_started {false};

std::string Read(CLiveOption& settings, const char* name)
{
    std::string value;
    (void)settings.GetStdString(name, value);
    return value;
}

} // namespace

std::string GetCertificatePath(CLiveOption& globalSettings)
{
    const std::string own = Read(globalSettings, "CertificatePath");
    return own.empty() ? kSystemCertificateBundle : own;
}

bool IsNetworkCoreStarted()
{
    return s_started;
}

void StartNetworkCore(CLiveOption& globalSettings)
{
    s_started = true;
    const auto database = MakeRefCounted<VadroDatabaseImpl>();
    const auto handler = MakeRefCounted<VadroNetEventHandlerImpl>();
    (void)VadroNetCore::Startup(handler.get(), database.get());
    VadroNetCore* const core = GetVadroNetCore();
    if (core == nullptr)
        return;
    core->SetProperty("CertificatePath", GetCertificatePath(globalSettings));
    core->SetPropertyInt("IsFirewalled", 0);
    core->SetProperty("Version", kClientVersion);
    for (const char* name : {"NetworkDirectoryURL", "ServerURL", "ProductCode"})
        core->SetProperty(name, Read(globalSettings, name));
}

void ApplyUserIdentityToNetworkCore(CLiveOption& userSettings)
{
    VadroNetCore* const core = GetVadroNetCore();
    if (core == nullptr)
        return;
    for (const char* name : {"PublicKey", "PrivateKey", "NetworkDirectoryURL"})
        core->SetProperty(name, Read(userSettings, name));
    const std::string clientGuid = Read(userSettings, "ClientGUID");
    core->SetProperty("ServerURL", Read(userSettings, "ServerURL"));
    // Last: setting the client GUID registers the client's own relay endpoint.
    core->SetProperty("ClientGUID", clientGuid);
}

void StopNetworkCore(CLiveOption* userSettings)
{
    if (!s_started.exchange(false))
        return;
    if (VadroNetCore* const core = GetVadroNetCore()) {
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
