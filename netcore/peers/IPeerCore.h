#pragma once

#include <functional>
#include <string>

class PPL_SockAddr;

// What the relay's packet handler needs of the core that owns it: the
// request lanes, the routes to peers and the home proxy's loss.
class IPeerCore {
public:
    virtual ~IPeerCore() = default;
    // A peer's request or message, to be answered on the request pool behind
    // that peer's earlier ones. 0, or VNC_NotRunning when it was dropped.
    [[nodiscard]] virtual int QueuePeerRequest(const std::string& peerId, std::function<void()> work) = 0;
    virtual bool IsOnline() = 0;
    // 0, or why no route could be prepared.
    [[nodiscard]] virtual int PreparePeerRoute(const std::string& peerId, bool evenOffline) = 0;
    // The relay gave up a connection.
    virtual void OnConnectionLost(const PPL_SockAddr& address) = 0;
};
