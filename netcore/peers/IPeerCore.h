#pragma once

#include <functional>
#include <string>

class IVadroNetDatabase;
class PPL_SockAddr;
class Switchboard;
class ThreadWorkItem;

// What the peer messenger, the relay's packet handler and the peer message
// code they run need of the core that owns them: its properties, database
// and relay, the server pool, the request lanes, the routes to peers and the
// home proxy.
class IPeerCore {
public:
    virtual ~IPeerCore() = default;
    // True with the value when the property exists.
    [[nodiscard]] virtual bool GetRequiredProperty(const std::string& name, std::string& value, bool required) = 0;
    virtual IVadroNetDatabase* GetDatabase() const = 0;
    // Taken only after the core lock.
    virtual Switchboard& GetSwitchboard() const = 0;
    // The item, which the core then owns, onto the server pool; the caller
    // holds the core lock. 0, or VNC_NotRunning.
    [[nodiscard]] virtual int QueueServerWork(ThreadWorkItem* item) = 0;
    [[nodiscard]] virtual int GetHomeProxyNodeId(std::string& nodeId) = 0;
    [[nodiscard]] virtual int GetHomeProxyAddress(PPL_SockAddr& address) = 0;
    // A peer's request or message, to be answered on the request pool behind
    // that peer's earlier ones. 0, or VNC_NotRunning when it was dropped.
    [[nodiscard]] virtual int QueuePeerRequest(const std::string& peerId, std::function<void()> work) = 0;
    virtual bool IsOnline() = 0;
    // 0, or why no route could be prepared.
    [[nodiscard]] virtual int PreparePeerRoute(const std::string& peerId, bool evenOffline) = 0;
    // Forgets the relays learned for the peer: its identity may have moved.
    [[nodiscard]] virtual int DropRelayedRoutes(const std::string& peerId) = 0;
    // The relay gave up a connection.
    virtual void OnConnectionLost(const PPL_SockAddr& address) = 0;
    // A lost relay connection came back by itself.
    virtual void OnConnectionRestored(const PPL_SockAddr& address) = 0;
};
