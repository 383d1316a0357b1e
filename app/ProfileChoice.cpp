/*
 * Reads the candidate profiles from the registry and settles which one starts, asking the user
 * only when the rules leave it open. ChooseProfile touches no registry or window itself: the list
 * comes in as an argument and the questions go out through the flows, whose answer it passes on.
 */
#include "app/ProfileChoice.h"

#include "core/Check.h"
#include "platform/Registry.h"

#include <algorithm>

std::vector<std::string> ListProfileKeys(const std::string& keyPath)
{
    std::vector<std::string> names;
    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, keyPath.c_str(), 0, platform::KEY_READ, &key)
        != platform::ERROR_SUCCESS)
        return names;
    for (platform::DWORD index = 0;; ++index) {
        char name[256] = {};
        // Each call overwrites length with the name's length without its terminator, so it must be
        // set back to the full buffer size every time round.
        platform::DWORD length = sizeof(name);
        if (platform::RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
            != platform::ERROR_SUCCESS)
            break;
        if (length == 32)
            names.emplace_back(name, length);
    }
    const platform::LONG closed = platform::RegCloseKey(key);
    TULK_CHECK(closed == platform::ERROR_SUCCESS, "closing the key opened above");
    return names;
}

bool ChooseProfile(const std::vector<std::string>& profiles, const std::string& defaultUser, bool forced,
                   const ProfileChoiceFlows& flows, std::string& clientGuid)
{
    if (!forced && !defaultUser.empty() && std::ranges::find(profiles, defaultUser) != profiles.end()) {
        clientGuid = defaultUser;
        return true;
    }
    if (profiles.empty() || (forced && profiles.size() == 1))
        return flows.newAccount(clientGuid);
    // A forced choice with one profile has already gone to newAccount, so this is the unforced
    // case: default user "B" with the list {"A"} starts "A" without asking.
    if (profiles.size() == 1) {
        clientGuid = profiles.front();
        return true;
    }
    return flows.accountDialog(profiles, clientGuid);
}
