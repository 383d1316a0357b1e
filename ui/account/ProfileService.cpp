/*
 * Hands the server's answers to the functions that apply them. The user settings are looked up on
 * each answer, so one that arrives while there are none is dropped. Avatar lists and the own
 * upload share one transfer object, which StopAvatarTransfers ends for both.
 */
#include "ui/account/ProfileService.h"

#include "app/services/ServiceSettings.h"
#include "protocol/ProfileMessages.h"
#include "ui/account/Avatars.h"
#include "ui/account/ProfileExchange.h"

#include <utility>

void CProfileService::ApplyPeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile)
{
    if (CLiveOption* const settings = GetUserServiceSettings())
        ApplyReceivedProfile(*settings, peerId, profile.Values);
}

void CProfileService::ReconcileAvatars(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars)
{
    if (CLiveOption* const settings = GetUserServiceSettings())
        ReconcileAvatarList(*settings, peerId, avatars.Avatars, m_avatarTransfers);
}

void CProfileService::StartOwnAvatarUpload(CLiveOption& settings, std::function<void(bool uploaded)> done)
{
    m_avatarTransfers.Upload(settings, std::move(done));
}
