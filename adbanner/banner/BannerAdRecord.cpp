/*
 * Takes hot spots into the record's ownership, lends them out as plain pointers and compares ads
 * by product and picture.
 */
#include "adbanner/banner/BannerAdRecord.h"

void BannerAdRecord::addHotSpot(std::unique_ptr<BannerHotSpot> hotSpot)
{
    m_hotSpots.push_back(std::move(hotSpot));
}

std::vector<BannerHotSpot*> BannerAdRecord::hotSpots() const
{
    std::vector<BannerHotSpot*> spots;
    spots.reserve(m_hotSpots.size());
    for (const auto& spot : m_hotSpots)
        spots.push_back(spot.get());
    return spots;
}

bool BannerAdRecord::isSameAd(const BannerAdRecord& other) const
{
    // URL, time and hot spots do not count.
    return m_productGuid == other.m_productGuid && m_imageId == other.m_imageId;
}
