#pragma once

#include "netcore/shared/IVadroNetDatabase.h"

// Identity flags of UpdatePeerIdentity and GetPeerIdentity.
inline constexpr int kIdentityHosts = 0x1;
inline constexpr int kIdentityPorts = 0x2;
inline constexpr int kIdentityNodeId = 0x4;
inline constexpr int kIdentityStatus = 0x8;
inline constexpr int kIdentityPublicKey = 0x10;
inline constexpr int kIdentityFirewalled = 0x20;
inline constexpr int kIdentityLocal = 0x40;
inline constexpr int kIdentityAlias = 0x80;
inline constexpr int kIdentityVersion = 0x100;

// What the network core reads and stores of the contacts: their identity
// records, and this user's own from the settings. Keeps no state. Made as
// RefCountImpl.
class VadroDatabaseImpl : public IVadroNetDatabase {
public:
    int GetPeerIdentity(const std::string& peerId, int requirements, PeerNetworkIdentity& identity) override;
    int UpdatePeerIdentity(const std::string& peerId, int fields, const PeerNetworkIdentity& identity) override;
    void GetScreenName(std::string& name) override;
};
