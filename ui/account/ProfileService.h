#pragma once

#include "app/services/ProfileService.h"
#include "ui/account/AvatarDownloads.h"

// Applies the server's profile answers and avatar lists to the signed-in
// profile (the per-user settings of the services); nothing without one.
class CProfileService : public IProfileService {
public:
    void ApplyPeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) override;
    void ReconcileAvatars(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) override;
    // Ends the avatar downloads the lists started, and waits for them.
    void StopAvatarDownloads() { m_avatarDownloads.Stop(); }

private:
    CAvatarDownloads m_avatarDownloads;
};
