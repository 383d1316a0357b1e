#pragma once

#include "core/live/RefCounted.h"
#include "netcore/directory/IServerRequestEventHandler.h"
#include "protocol/CsmMessage.h"
#include "protocol/MixinRefCountedImpl.h"
#include "protocol/VNCResult.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace tulk::test {

// Counts the outcomes of server requests and waits for them.
class ServerReplies : public IServerRequestEventHandler {
public:
    void OnResponse(MixinRefCountedImpl<csm::message>* request, MixinRefCountedImpl<csm::message>* reply) override;
    void OnError(MixinRefCountedImpl<csm::message>* request, VNCResult result) override;

    // Waits (bounded) until `count` outcomes came; false when they did not.
    bool WaitForCount(std::size_t count);
    std::vector<VNCResult> Results() const;
    // The replies of the successful outcomes, in order.
    std::vector<RefPtr<MixinRefCountedImpl<csm::message>>> Replies() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<VNCResult> m_results;
    std::vector<RefPtr<MixinRefCountedImpl<csm::message>>> m_replies;
};

} // namespace tulk::test
