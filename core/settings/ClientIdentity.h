#pragma once

#include <string>

class CLiveOption;

// The signed-in member's per-user settings store: handed over by the
// application while it is open and taken back (null) before it closes, so
// that code below the windows reads this client's identities without
// knowing who owns the store. Safe from any thread.
void SetUserSettingsStore(CLiveOption* userSettings);
CLiveOption* GetUserSettingsStore();

// This client's identities from that store. Each clears its outputs first
// and answers whether the value could be read (false without a store).
[[nodiscard]] bool GetClientGUID(std::string& clientGuid);
[[nodiscard]] bool GetLocalClientGUID(std::string& localClientGuid);
[[nodiscard]] bool GetMachineGUID(std::string& machineGuid);
// "MachineGUID", then "LocalClientGUID": the answer of the second read.
[[nodiscard]] bool GetMachineAndLocalClientGUID(std::string& machineGuid, std::string& localClientGuid);
