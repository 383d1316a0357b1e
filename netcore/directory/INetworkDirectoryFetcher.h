#pragma once

class INetworkDirectoryEventHandler;

// Starts network directory fetches for others: the core queues them on its
// server pool.
class INetworkDirectoryFetcher {
public:
    virtual ~INetworkDirectoryFetcher() = default;
    // 0, or VNC_NotRunning when the fetch was not queued.
    [[nodiscard]] virtual int FetchNetworkDirectory(INetworkDirectoryEventHandler* handler) = 0;
};
