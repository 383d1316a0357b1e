#pragma once

#include "app/services/ProfileService.h"
#include "ui/account/AvatarTransfers.h"

// Applies the server's profile answers and avatar lists to the signed-in
// profile (the per-user settings of the services), nothing without one, and
// runs the upload of the own avatar.
class CProfileService : public IProfileService {
public:
    void ApplyPeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) override;
    void ReconcileAvatars(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) override;
    void StartOwnAvatarUpload(CLiveOption& settings, std::function<void(bool uploaded)> done) override;
    // Ends the avatar downloads the lists started and waits for them and for
    // the upload of the own avatar.
    void StopAvatarTransfers() { m_avatarTransfers.Stop(); }

private:
    CAvatarTransfers m_avatarTransfers;
};
