#pragma once

#include <string>

// What the status worker needs of the core it drives: going off line,
// forgetting a peer that went offline, and local discovery while online.
class IStatusWorkerCore {
public:
    virtual ~IStatusWorkerCore() = default;
    // 0, or VNC_NotRunning when offline.
    [[nodiscard]] virtual int GoOffline() = 0;
    // The peer's routes, streams and sequences go (it went offline).
    [[nodiscard]] virtual int ForgetPeer(const std::string& peerId) = 0;
    [[nodiscard]] virtual int StartDiscoveryListener() = 0;
    [[nodiscard]] virtual int StopDiscoveryListener() = 0;
    [[nodiscard]] virtual int BroadcastDiscoveryQuery() = 0;
    [[nodiscard]] virtual int BroadcastDiscoveryAnnounce() = 0;
};
