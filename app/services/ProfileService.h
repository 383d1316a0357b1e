#pragma once

#include <string>

namespace csm {
class GetPeerAvatarListResponse;
class GetPeerProfileResponse;
} // namespace csm

// What the server's answers hand to the profile and avatar code, which
// stands above the network side; the application makes one current for a
// session. Called on the server response handler's thread.
class IProfileService {
public:
    virtual ~IProfileService() = default;
    // The profile of the member the request named (this user or a contact).
    virtual void ApplyPeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) = 0;
    // The member's avatar list, against the picture kept for it.
    virtual void ReconcileAvatars(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) = 0;
};
