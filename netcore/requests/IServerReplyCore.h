#pragma once

#include <string>

// What the server reply handler changes in the core it was started with: the
// properties and the home proxy a sign-in answer names, and the relayed
// routes that a peer's new identity makes stale.
class IServerReplyCore {
public:
    virtual ~IServerReplyCore() = default;

    virtual void SetProperty(const std::string& name, const std::string& value) = 0;
    virtual void SetPropertyInt(const std::string& name, int value) = 0;
    // 0, or VNC_DNSFail with the old home proxy kept.
    [[nodiscard]] virtual int SetHomeProxy(const std::string& host, int port, const std::string& nodeId) = 0;
    [[nodiscard]] virtual int DropRelayedRoutes(const std::string& peerId) = 0;
};
