// Prepares a home for trying the client against a network directory:
//     tulk_demo_home [--gateway <URL>] [--discovery <address>:<port>] [--listen <address>]
//                    [--trust <CA file>] <directory URL> [<user name> <password> <client GUID>]
// With PROJECTTULK_HOME set the settings land in that folder. The directory
// address goes into the global settings, which every session start copies to
// the profile; with an account, its record is saved as the only local account
// (so start-up takes it without asking) and its password left in its
// settings as an older version kept it: the client moves it into the keyring
// (or, without one, its memory) as it signs in by itself. This program's own
// keyring copy would not reach the client where there is no keyring. A gateway and a discovery address keep the client's
// gateway search and local discovery where the demo wants them (a test
// server's fake gateway, a loopback address), instead of the whole network;
// a listen address keeps the client's listeners on that interface alone.
// A CA file (the test servers' own) is copied into the home and verifies every
// server the client reaches instead of the system's CAs.
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "platform/AppFolders.h"
#include "ui/account/LocalAccounts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct DemoSettings {
    std::string directoryUrl;
    std::string gatewayUrl;
    std::string discoveryAddress;
    std::uint32_t discoveryPort = 0;
    std::string listenAddress;
    std::string certificatePath;
};

bool SaveGlobalSettings(const std::string& rootKey, const DemoSettings& demo)
{
    CLiveOptionFilter letEverythingThrough;
    CLiveOption global;
    if (!global.Open(rootKey, &letEverythingThrough))
        return false;
    const auto setString = [&global](const char* name, const std::string& value) {
        if (value.empty())
            return;
        global.RegisterString(name, "Global", "", true);
        global.SetString(name, value, true);
    };
    setString("NetworkDirectoryURL", demo.directoryUrl);
    setString("UPnPGatewayURL", demo.gatewayUrl);
    setString("CertificatePath", demo.certificatePath);
    setString("ListenAddress", demo.listenAddress);
    if (!demo.discoveryAddress.empty()) {
        setString("DiscoveryAddress", demo.discoveryAddress);
        global.RegisterDWORD("DiscoveryPort", "Global", 0, true);
        global.SetDWORD("DiscoveryPort", demo.discoveryPort, true);
    }
    global.Flush();
    return true;
}

bool PlantOldPassword(const std::string& rootKey, const AccountRecord& record)
{
    CLiveOptionFilter letEverythingThrough;
    CLiveOption account;
    if (!account.Open(rootKey + "\\" + record.ClientGUID, &letEverythingThrough))
        return false;
    account.RegisterString("Password", "Profile", "", true);
    account.SetString("Password", record.Password, true);
    account.Flush();
    return true;
}

// "<address>:<port>" with a port of 1 to 65535.
bool ParseDiscovery(const std::string& text, DemoSettings& demo)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    char* end = nullptr;
    const unsigned long port = std::strtoul(text.c_str() + colon + 1, &end, 10);
    if (end == text.c_str() + colon + 1 || *end != '\0' || port == 0 || port > 65535)
        return false;
    demo.discoveryAddress = text.substr(0, colon);
    demo.discoveryPort = static_cast<std::uint32_t>(port);
    return true;
}

// The CA file's copy in the home, or empty when it cannot be made.
std::string CopyIntoHome(const std::string& caFile)
{
    const std::filesystem::path copy = platform::ConfigFolder() / "trusted-ca.pem";
    std::error_code error;
    if (!platform::CreatePrivateFolder(copy.parent_path(), error)
        || !std::filesystem::copy_file(caFile, copy, std::filesystem::copy_options::overwrite_existing, error))
        return {};
    return copy.string();
}

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--gateway <URL>] [--discovery <address>:<port>] [--listen <address>] [--trust <CA file>] "
                 "<directory URL> "
                 "[<user name> <password> <client GUID>]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    DemoSettings demo;
    std::string caFile;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--gateway" && i + 1 < argc)
            demo.gatewayUrl = argv[++i];
        else if (arg == "--trust" && i + 1 < argc)
            caFile = argv[++i];
        else if (arg == "--listen" && i + 1 < argc)
            demo.listenAddress = argv[++i];
        else if (arg == "--discovery" && i + 1 < argc) {
            if (!ParseDiscovery(argv[++i], demo))
                return Usage(argv[0]);
        } else
            positional.push_back(arg);
    }
    if (positional.size() != 1 && positional.size() != 4)
        return Usage(argv[0]);
    demo.directoryUrl = positional[0];
    if (!caFile.empty()) {
        demo.certificatePath = CopyIntoHome(caFile);
        if (demo.certificatePath.empty()) {
            std::fprintf(stderr, "%s: %s cannot be copied into the home\n", argv[0], caFile.c_str());
            return 1;
        }
    }
    const std::string rootKey = LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string());
    if (!SaveGlobalSettings(rootKey, demo)) {
        std::fprintf(stderr, "%s: the settings cannot be written\n", argv[0]);
        return 1;
    }
    if (positional.size() == 4) {
        AccountRecord record;
        record.Username = positional[1];
        record.Password = positional[2];
        record.ClientGUID = positional[3];
        record.ScreenName = positional[1];
        if (!SaveAccountRecord(record) || !PlantOldPassword(rootKey, record)) {
            std::fprintf(stderr, "%s: the account cannot be saved\n", argv[0]);
            return 1;
        }
    }
    return 0;
}
