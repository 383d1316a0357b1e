#pragma once

#include <string>

// How a peer is reached, as the application stores it for a contact.
struct PeerNetworkIdentity {
    // Host name or dotted address.
    std::string internalAddress;
    std::string externalAddress;
    std::string homeProxyHost;
    int homeProxyPort = 0;
    int internalPort = 0;
    int externalPort = 0;
    std::string homeProxyNodeId;
    // Four digits; "0000" is offline.
    std::string statusCode;
    std::string publicKey;
    // No direct connection to the external address.
    bool firewalled = true;
    // Found on the local network: reached at the internal address.
    bool sameNetwork = false;
    std::string screenName;
    std::string clientVersion;
};

// Requirement bits of IVadroNetDatabase::GetPeerIdentity.
inline constexpr int kPeerIdentityAll = -1;
inline constexpr int kPeerIdentityNeedsAddresses = 1;
// Field bits of IVadroNetDatabase::UpdatePeerIdentity.
inline constexpr int kPeerIdentityStatusField = 8;
