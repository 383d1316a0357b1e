#pragma once

#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/INetworkDirectoryEventHandler.h"
#include "protocol/VNCResult.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace tulk::test {

// The outcome of directory fetches.
class DirectoryReplies : public INetworkDirectoryEventHandler {
public:
    void OnDirectoryFetched(const DirectoryResult& result) override;
    void OnDirectoryFailed(VNCResult result) override;

    // Waits (bounded) until `count` outcomes came; false when they did not.
    bool WaitForCount(std::size_t count);
    std::vector<VNCResult> Results() const;
    DirectoryResult Last() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<VNCResult> m_results;
    DirectoryResult m_last;
};

} // namespace tulk::test
