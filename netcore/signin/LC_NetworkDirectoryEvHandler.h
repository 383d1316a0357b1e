#pragma once

#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/INetworkDirectoryEventHandler.h"

// Keeps the outcome of a directory fetch that the login controller runs on
// its own thread: the directory, or the failure code (0 none).
class LC_NetworkDirectoryEvHandler : public INetworkDirectoryEventHandler {
public:
    void OnDirectoryFetched(const DirectoryResult& result) override { m_result = result; }
    void OnDirectoryFailed(VNCResult result) override { m_failure = result; }

    const DirectoryResult& Result() const { return m_result; }
    int Failure() const { return m_failure; }

private:
    DirectoryResult m_result;
    int m_failure = 0;
};
