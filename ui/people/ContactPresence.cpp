/*
 * Translates between presence menu commands, status codes, texts and icons, and switches the
 * status when the user goes idle or returns. The mapping methods work from their arguments alone;
 * only the two idle methods read or change the shared online status.
 */
#include "ui/people/ContactPresence.h"

#include "core/text/StringIds.h"
#include "netcore/requests/OnlineStatus.h"

CContactPresence::MenuState CContactPresence::GetMenuState(bool signedIn, bool signingIn, const std::string& status)
{
    MenuState state;
    state.onlineChecked = signedIn;
    state.onlineEnabled = !signedIn && !signingIn;
    state.offlineChecked = !signedIn;
    state.offlineEnabled = signedIn && !signingIn;
    state.chatStatusEnabled = signedIn;
    // The check mark is found by mapping each command back to its code, so "0003" checks kBusy.
    // Signed out, or with an unknown code, it stays 0.
    if (signedIn)
        for (const int command : {kAvailable, kAway, kBusy, kUnavailable})
            if (StatusOfCommand(command) == status)
                state.checkedChatStatus = command;
    state.cancelSignIn = signingIn;
    return state;
}

std::string CContactPresence::StatusOfCommand(int command)
{
    switch (command) {
    case kAvailable:
        return "0001";
    case kAway:
        return "0002";
    case kBusy:
        return "0003";
    case kUnavailable:
        return "0004";
    default:
        return {};
    }
}

unsigned CContactPresence::StatusTextId(const std::string& status)
{
    if (status == "0001")
        return IDS_STATUS_ONLINE;
    if (status == "0002")
        return IDS_STATUS_AWAY;
    if (status == "0003")
        return IDS_STATUS_BUSY;
    if (status == "0004")
        return IDS_STATUS_UNAVAILABLE;
    // An empty or unknown code reads as not online, as it does for the icon.
    return IDS_STATUS_NOT_ONLINE;
}

int CContactPresence::StatusIconId(const std::string& status)
{
    if (status == "0001")
        return 6145;
    if (status == "0002")
        return 14080;
    if (status == "0003")
        return 14081;
    if (status == "0004")
        return 14140;
    return 6144;
}

void CContactPresence::OnEnterIdle()
{
    std::string status;
    GetOnlineStatus(status);
    // Only "0001" is changed, so a user who chose busy or unavailable keeps that status while
    // idle.
    if (status == "0001")
        SetOnlineStatus("0002", true);
}

void CContactPresence::OnExitIdle()
{
    if (IsOnline())
        RestoreStickyOnlineStatus();
}
