#pragma once

#include "core/threads/ThreadWorkItem.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "transfers/hosted/IHostedUploadSessionProgressCallback.h"

#include <string>
#include <vector>

class HostedUploadThreadPool;
class IHostedUploadHost;

// One queued hosted upload: runs its session on the pool's worker and
// reports the session's progress into the pool, where a cancelled job is
// no longer active.
class HostedUploadWorkItem : public ThreadWorkItem, public IHostedUploadSessionProgressCallback {
public:
    HostedUploadWorkItem(HostedUploadThreadPool& pool, std::string key, std::vector<std::string> fileGuids,
                         HostedUploadRequest request, IHostedUploadHost* host, BitmapResourceLoader art);
    // An upload that never ran (the pool stopped first) marks its batch as
    // cancelled.
    ~HostedUploadWorkItem() override;
    HostedUploadWorkItem(const HostedUploadWorkItem&) = delete;
    HostedUploadWorkItem& operator=(const HostedUploadWorkItem&) = delete;

    void Run() override;

    void OnProgress(int state, int index, int count, double rate) override;
    void OnMessage(const std::string& text) override;
    bool IsCancelled() override;

private:
    HostedUploadThreadPool& m_pool;
    std::string m_key;
    std::vector<std::string> m_fileGuids;
    HostedUploadRequest m_request;
    IHostedUploadHost* m_host;
    BitmapResourceLoader m_art;
    bool m_ran = false;
};
