#pragma once

#include <functional>
#include <string>
#include <vector>

// The names of the subkeys of the HKEY_CURRENT_USER key that have exactly
// 32 characters (the client GUIDs of profiles), in registry order.
std::vector<std::string> ListProfileKeys(const std::string& keyPath);

// The choice of the profile to start among `profiles`: with `forced` false
// the default user when it is one of them, else the only one; with none (or,
// forced, with at most one) the new-account flow; else the account dialog.
// Each flow answers false when cancelled.
struct ProfileChoiceFlows {
    std::function<bool(std::string& clientGuid)> newAccount;
    std::function<bool(const std::vector<std::string>& profiles, std::string& clientGuid)> accountDialog;
};
[[nodiscard]] bool ChooseProfile(const std::vector<std::string>& profiles, const std::string& defaultUser,
                                 bool forced, const ProfileChoiceFlows& flows, std::string& clientGuid);
