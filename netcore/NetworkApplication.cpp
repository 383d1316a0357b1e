/*
 * Shortcuts to the current application's user settings and events: without an application or the
 * event asked for, lookups give null and firing does nothing.
 */
#include "netcore/NetworkApplication.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"

CLiveOption* GetUserSettings()
{
    INetworkApplication* const app = GetNetworkApplication();
    return app != nullptr ? app->UserSettings() : nullptr;
}

void FireNetEvent(NetEvent which, const ArgList& args)
{
    INetworkApplication* const app = GetNetworkApplication();
    if (CLiveEvent* const event = app != nullptr ? app->GetEvent(which) : nullptr)
        event->Fire(args);
}

void FireNetEventEmpty(NetEvent which)
{
    FireNetEvent(which, ArgList());
}
