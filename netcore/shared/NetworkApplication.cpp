/*
 * Looks the current application up afresh on each call and keeps nothing between calls, so the
 * helpers can be used while no application is current.
 */
#include "netcore/shared/NetworkApplication.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"

CLiveOption* GetUserSettings()
{
    INetworkApplication* const app = GetNetworkApplication();
    return app != nullptr ? app->UserSettings() : nullptr;
}

std::string GetUserSettingText(const char* name)
{
    std::string value;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString(name, value);
    return value;
}

void FireNetEventList(NetEvent which, ArgList& args)
{
    INetworkApplication* const app = GetNetworkApplication();
    // One null test covers a missing application and a missing event; in both cases Fire is not
    // reached, so the list is released here.
    if (CLiveEvent* const event = app != nullptr ? app->GetEvent(which) : nullptr)
        event->Fire(args);
    else
        args.Release();
}
