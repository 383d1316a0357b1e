#pragma once

#include "app/services/ProfileService.h"

// Applies the server's profile answers and avatar lists to the signed-in
// profile (the per-user settings of the services); nothing without one.
class CProfileService : public IProfileService {
public:
    void ApplyPeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) override;
    void ReconcileAvatars(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) override;
};
