#pragma once

#include "core/live/RefCounted.h"
#include "netcore/shared/PeerNetworkIdentity.h"

#include <string>

// What the network core reads of the application's records; the
// application implements it and hands it to VadroNetCore::Startup.
class IVadroNetDatabase : public IRefCounted {
public:
    // 0 with the peer's identity; VNC_NoRecord for an unknown peer or, with
    // kPeerIdentityNeedsAddresses, one without its three address texts.
    virtual int GetPeerIdentity(const std::string& peerId, int requirements, PeerNetworkIdentity& identity) = 0;
    // Stores the fields named by `fields` (kPeerIdentityStatusField, ...);
    // VNC_NoRecord for an unknown peer.
    virtual int UpdatePeerIdentity(const std::string& peerId, int fields, const PeerNetworkIdentity& identity) = 0;
    // This user's screen name.
    virtual void GetScreenName(std::string& name) = 0;
};
