// Prepares a home for trying the client against a network directory:
//     tulk_demo_home <directory URL> [<user name> <password> <client GUID>]
// With PROJECTTULK_HOME set the settings land in that folder. The directory
// address goes into the global settings, which every session start copies to
// the profile; with an account, its record is saved as the only local account
// (so start-up takes it without asking) and its password kept, so the client
// signs in by itself.
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/account/LocalAccounts.h"

#include <cstdio>
#include <string>

namespace {

bool SaveDirectoryUrl(const std::string& rootKey, const std::string& url)
{
    CLiveOptionFilter letEverythingThrough;
    CLiveOption global;
    if (!global.Open(rootKey, &letEverythingThrough))
        return false;
    global.RegisterString("NetworkDirectoryURL", "Global", "", true);
    global.SetString("NetworkDirectoryURL", url, true);
    global.Flush();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s <directory URL> [<user name> <password> <client GUID>]\n", argv[0]);
        return 2;
    }
    const std::string rootKey = LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string());
    if (!SaveDirectoryUrl(rootKey, argv[1])) {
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
