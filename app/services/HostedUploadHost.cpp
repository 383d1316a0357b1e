/*
 * Passes file names to the shared display formatter and turns a failed upload into an event whose
 * first text tells listeners which notice it is.
 */
#include "app/services/HostedUploadHost.h"

#include "core/live/ArgList.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/UiEvents.h"

std::string CHostedUploadHost::DisplayFileName(const std::string& fileName)
{
    return GetDisplayFileName(fileName);
}

void CHostedUploadHost::InviteUploadFailed(const std::string& batchGuid, const std::string& status)
{
    EV_INVITE_UPDATE_NOTIFICATION.Fire({"SCA_InviteUploadFailed", batchGuid, status});
}
