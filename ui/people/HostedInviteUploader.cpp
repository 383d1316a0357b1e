/*
 * Moves the file list and request into the pool and drops its result, so callers get no word of
 * how the start went.
 */
#include "ui/people/HostedInviteUploader.h"

#include "transfers/hosted/HostedUploadThreadPool.h"

#include <utility>

void CHostedInviteUploader::StartHostedInviteUpload(std::vector<std::string> fileGuids, HostedUploadRequest request)
{
    (void)HostedUploadThreadPool::GetInstance().StartUpload(std::move(fileGuids), std::move(request));
}
