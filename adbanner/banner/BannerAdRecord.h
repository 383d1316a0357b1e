#pragma once

#include "adbanner/banner/BannerHotSpot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One banner picture of one product: where it is downloaded from, its click
// areas in feed order, and the server's time of the cached copy. The image
// id names the cached file and the picture's registry record.
class BannerAdRecord {
public:
    std::int32_t getImageId() const { return m_imageId; }
    void setImageId(std::int32_t id) { m_imageId = id; }
    const std::string& getImageUrl() const { return m_imageUrl; }
    void setImageUrl(std::string url) { m_imageUrl = std::move(url); }
    const std::string& getProductGuid() const { return m_productGuid; }
    void setProductGuid(std::string guid) { m_productGuid = std::move(guid); }
    // Seconds since 1970; 1 until a download or the picture record sets it,
    // so that the first download asks for anything newer than that.
    std::int32_t getLastModifiedTime() const { return m_lastModifiedTime; }
    void setLastModifiedTime(std::int32_t time) { m_lastModifiedTime = time; }

    // Appends; the record owns its hot spots.
    void addHotSpot(std::unique_ptr<BannerHotSpot> hotSpot);
    // The hot spots in order, still owned by the record.
    std::vector<BannerHotSpot*> hotSpots() const;

    // Same product GUID (byte-wise) and same image id.
    bool isSameAd(const BannerAdRecord& other) const;

private:
    std::int32_t m_imageId = 0;
    std::string m_imageUrl;
    std::string m_productGuid;
    std::vector<std::unique_ptr<BannerHotSpot>> m_hotSpots;
    std::int32_t m_lastModifiedTime = 1;
};
