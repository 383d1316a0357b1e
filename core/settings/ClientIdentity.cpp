/*
 * Publishes one settings store through an atomic pointer and reads identity strings from it. The
 * pointer is borrowed: nothing here closes or deletes the store, and while it is null the getters
 * answer false.
 */
#include "core/settings/ClientIdentity.h"

#include "core/settings/LiveOption.h"

#include <atomic>

namespace {

std::atomic<CLiveOption*> g_userSettings{nullptr};

bool ReadIdentity(const char* name, std::string& value)
{
    value.clear();
    // Loaded once into a local, so the null test and the read use the same store even if another
    // thread swaps the pointer in between.
    CLiveOption* const settings = g_userSettings.load();
    return settings && settings->GetStdString(name, value) != 0;
}

} // namespace

void SetUserSettingsStore(CLiveOption* userSettings)
{
    g_userSettings = userSettings;
}

CLiveOption* GetUserSettingsStore()
{
    return g_userSettings;
}

bool GetClientGUID(std::string& clientGuid)
{
    return ReadIdentity("ClientGUID", clientGuid);
}

bool GetLocalClientGUID(std::string& localClientGuid)
{
    return ReadIdentity("LocalClientGUID", localClientGuid);
}

bool GetMachineGUID(std::string& machineGuid)
{
    return ReadIdentity("MachineGUID", machineGuid);
}

bool GetMachineAndLocalClientGUID(std::string& machineGuid, std::string& localClientGuid)
{
    (void)GetMachineGUID(machineGuid); // a missing machine GUID stays empty; the local one answers
    return GetLocalClientGUID(localClientGuid);
}
