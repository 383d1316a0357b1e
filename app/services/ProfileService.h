#pragma once

#include <functional>
#include <string>

class CLiveOption;
namespace csm {
class GetPeerAvatarListResponse;
class GetPeerProfileResponse;
} // namespace csm

// What the server's answers hand to the profile and avatar code, which
// stands above the network side, and where the profile dialog's upload of
// the own avatar runs; the application makes one current for a session.
class IProfileService {
public:
    virtual ~IProfileService() = default;
    // The profile of the member the request named (this user or a contact).
    // On the server response handler's thread.
    virtual void ApplyPeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) = 0;
    // The member's avatar list, against the picture kept for it. On the
    // server response handler's thread.
    virtual void ReconcileAvatars(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) = 0;
    // Uploads the own avatar on a thread of the session's, which the
    // session's end waits for; `done` hears on that thread whether it went
    // through.
    virtual void StartOwnAvatarUpload(CLiveOption& settings, std::function<void(bool uploaded)> done) = 0;
};
