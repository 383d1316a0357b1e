#pragma once

#include "netcore/IVadroNetDatabase.h"
#include "netcore/IVadroNetEventHandler.h"

#include <string>

namespace tulk::test {

// What the network core asks of the application, answered with nothing: for
// tests, benchmarks and demonstrations that need no peers.
class NullEventHandler : public IVadroNetEventHandler {
public:
    int OnPeerRequest(const std::string&, ccm::message&, SignatureStatus, ccm::message&) override { return 0; }
    void OnHomeProxyError(VNCResult) override {}
    void OnLocalPeerFound(const std::string&, const std::string&, const std::string&) override {}
};

class NullDatabase : public IVadroNetDatabase {
public:
    int GetPeerIdentity(const std::string&, int, PeerNetworkIdentity&) override { return VNC_NoRecord; }
    int UpdatePeerIdentity(const std::string&, int, const PeerNetworkIdentity&) override { return VNC_NoRecord; }
    void GetScreenName(std::string& name) override { name.clear(); }
};

} // namespace tulk::test
