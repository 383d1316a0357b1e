#include "ui/account/player/AdvertisementChain.h"

#include "core/text/Guid.h"
#include "protocol/CsmMessage.h"
#include "protocol/ProfileMessages.h"

#include <algorithm>

std::optional<AdOffer> AdvertisementChain::CheckOffer(bool expected, int result, const csm::message* reply,
                                                      std::uint32_t adRunningTime)
{
    if (!expected || result != 0 || !reply || !reply->response)
        return std::nullopt;
    const auto* response = reply->response->Get<csm::GetAdPackageResponse>();
    if (!response || !response->AdPackage)
        return std::nullopt;
    const csm::AdPackage& package = *response->AdPackage;
    if (!package.AdMediaPreferredSize || !package.AdMediaPreferredSize->Size)
        return std::nullopt;
    if (!IsValidGuidString(package.AdMediaGUID) || package.AdMediaType != kFlash || package.AdContentURL.empty()
        || package.AdDuration <= 0 || package.AdSponsorText.empty() || package.AdSponsorURL.empty())
        return std::nullopt;
    AdOffer offer;
    offer.mediaGuid = package.AdMediaGUID;
    offer.mediaType = package.AdMediaType;
    offer.contentUrl = package.AdContentURL;
    // The running time is the server's number of seconds: in 64 bits its
    // thousandfold cannot wrap.
    offer.durationMs = std::min<std::int64_t>(package.AdDuration, static_cast<std::int64_t>(adRunningTime) * 1000);
    offer.width = package.AdMediaPreferredSize->Size->x;
    offer.height = package.AdMediaPreferredSize->Size->y;
    offer.sponsorText = package.AdSponsorText;
    offer.sponsorUrl = package.AdSponsorURL;
    return offer;
}

void AdvertisementChain::Reset()
{
    m_mediaType = kNoAdYet;
    m_showing = false;
    m_width = 0;
    m_height = 0;
}

bool AdvertisementChain::Tick(bool finished)
{
    m_waitMs += 200;
    return finished || WaitIsOver();
}

void AdvertisementChain::Show(const AdOffer& offer)
{
    m_waitMs = 0;
    m_showing = true;
    // Compared unsigned, as the sizes came.
    m_width = static_cast<int>(std::max(static_cast<unsigned>(offer.width), static_cast<unsigned>(kMinWidth)));
    m_height = static_cast<int>(std::max(static_cast<unsigned>(offer.height), static_cast<unsigned>(kMinHeight)));
    m_mediaType = offer.mediaType;
}
