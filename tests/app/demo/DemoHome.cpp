// Prepares a home for trying the client against a network directory:
//     tulk_demo_home <directory URL> [<user name> <password> <client GUID>] [--trust <CA file>]
// With PROJECTTULK_HOME set the settings land in that folder. The directory
// address goes into the global settings, which every session start copies to
// the profile; with an account, its record is saved as the only local account
// (so start-up takes it without asking) and its password kept, so the client
// signs in by itself. A CA file (the test servers' own) is copied into the
// home and verifies every server the client reaches instead of the system's
// CAs.
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "platform/AppFolders.h"
#include "ui/account/LocalAccounts.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The settings of the Global section: name, value.
bool SaveGlobal(const std::string& rootKey, const std::vector<std::pair<const char*, std::string>>& values)
{
    CLiveOptionFilter letEverythingThrough;
    CLiveOption global;
    if (!global.Open(rootKey, &letEverythingThrough))
        return false;
    for (const auto& [name, value] : values) {
        global.RegisterString(name, "Global", "", true);
        global.SetString(name, value, true);
    }
    global.Flush();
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

} // namespace

int main(int argc, char** argv)
{
    std::string caFile;
    if (argc >= 4 && std::string(argv[argc - 2]) == "--trust") {
        caFile = argv[argc - 1];
        argc -= 2;
    }
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s <directory URL> [<user name> <password> <client GUID>] [--trust <CA file>]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::pair<const char*, std::string>> values {{"NetworkDirectoryURL", argv[1]}};
    if (!caFile.empty()) {
        const std::string copy = CopyIntoHome(caFile);
        if (copy.empty()) {
            std::fprintf(stderr, "%s: %s cannot be copied into the home\n", argv[0], caFile.c_str());
            return 1;
        }
        values.emplace_back("CertificatePath", copy);
    }
    const std::string rootKey = LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string());
    if (!SaveGlobal(rootKey, values)) {
        std::fprintf(stderr, "%s: the settings cannot be written\n", argv[0]);
        return 1;
    }
    if (argc == 5) {
        AccountRecord record;
        record.Username = argv[2];
        record.Password = argv[3];
        record.ClientGUID = argv[4];
        record.ScreenName = argv[2];
        if (!SaveAccountRecord(record)) {
            std::fprintf(stderr, "%s: the account cannot be saved\n", argv[0]);
            return 1;
        }
    }
    return 0;
}
