#include "app/services/HostedUploadHost.h"

#include "app/services/OwnedText.h"
#include "core/live/ArgList.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/UiEvents.h"

std::string CHostedUploadHost::DisplayFileName(const std::string& fileName)
{
    return GetDisplayFileName(fileName);
}

void CHostedUploadHost::InviteUploadFailed(const std::string& batchGuid, const std::string& status)
{
    ArgList args;
    AddOwnedText(args, "SCA_InviteUploadFailed");
    AddOwnedText(args, batchGuid);
    AddOwnedText(args, status);
    FireOwnedArgs(EV_INVITE_UPDATE_NOTIFICATION, args);
}
