/*
 * Reads and writes the user's own status in the user settings and tells whether the user or a
 * contact is online. The tests of the own status go through GetOnlineStatus, and both setters end
 * in SetOnlineStatus, which fires the change event.
 */
#include "netcore/requests/OnlineStatus.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/tables/LiveDBObjects.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/shared/NetworkApplication.h"

bool IsOnline()
{
    std::string status;
    GetOnlineStatus(status);
    return status != "0000";
}

void GetOnlineStatus(std::string& status)
{
    // Set before the read so that a missing user session leaves the caller with offline.
    status = "0000";
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString("OnlineStatus", status);
}

void SetOnlineStatus(const std::string& status, bool keepSticky)
{
    std::string old;
    GetOnlineStatus(old);
    // Needs the old status, so it is worked out before the write below.
    const bool cameOnline = old == "0000" && status != "0000";
    if (CLiveOption* const settings = GetUserSettings()) {
        settings->SetString("OnlineStatus", status, false);
        if (!keepSticky)
            settings->SetString("StickyOnlineStatus", status, false);
    }
    FireNetEvent<NetEvent::NsStatusChange>(cameOnline);
}

void RestoreStickyOnlineStatus()
{
    std::string sticky;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString("StickyOnlineStatus", sticky);
    // A stored "0000" or an empty value also becomes "0001", so restoring does not leave the user
    // offline.
    if (sticky != "0001" && sticky != "0002" && sticky != "0003" && sticky != "0004")
        sticky = "0001";
    SetOnlineStatus(sticky, false);
}

bool IsChatUnavailable()
{
    std::string status;
    GetOnlineStatus(status);
    return status == "0004";
}

bool IsContactRecordOnline(const CT_ContactBaseInfo& record)
{
    return record.StatusFlag.GetValue() != "0000";
}

bool IsContactOnline(const std::string& userGuid)
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(userGuid.c_str()));
    const auto* const record = ContactRecord(contact.get());
    return record != nullptr && IsContactRecordOnline(*record);
}
