#pragma once

#include "core/threads/GrowableThreadPool.h"
#include "imaging/thumbnails/RemotePullIssuer.h"

#include <cstdint>
#include <string>

class ArgListQueue;
class CLiveMemSink;
class CRemotePullPools;

// One pull of up to 24 pictures from the member that owns them, run on that
// member's pool: a thumbnail download into memory for each item, one
// request to the member, then each picture as it arrives, checked as a JPEG
// at most twice the size asked, put into the image cache, stored as the
// file's thumbnail when asked and shown on its item. Without an answer for
// 30 s the pull ends: its own downloads and the member's others that
// received nothing fail, and the log says so. Owned by the pool: it frees
// itself once run, or when dropped unrun at shut-down.
class CRemoteImagePullCmd final : public ThreadableBase {
public:
    CRemoteImagePullCmd(CRemotePullPools& pools, std::string ownerGuid, IRemotePullIssuer::Pull pull);

    [[nodiscard]] int Run(std::uintptr_t param) override;
    [[nodiscard]] int Stop() override;

    // The message a stopping pool posts to a running pull's queue.
    static constexpr std::uint32_t kStopMessage = 3;

private:
    ~CRemoteImagePullCmd() = default;

    void Pull(ArgListQueue& queue);
    // True when the bytes were a picture the cache now shows on the item.
    bool StorePulledPicture(std::size_t item, const CLiveMemSink& sink, const std::string& transformation);

    CRemotePullPools& m_pools;
    std::string m_owner;
    IRemotePullIssuer::Pull m_pull;
};
