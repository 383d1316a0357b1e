#pragma once

#include "adbanner/banner/BannerAdSession.h"

#include <string>
#include <string_view>

// The banner session of a handle, kept in the registry below
// "Software\ZepaNetworks\Artwork": the session's own values under
// "Artwork\<session name>", one record per cached picture under
// "Artwork\Images\<image id>" (shared by every session on the machine) and
// one display flag per product under "Artwork\<product GUID>".
class ArtworkManager : public BannerAdSession {
public:
    ArtworkManager();

    // Reads the session's values; missing ones take their defaults.
    void load(const std::string& sessionName) override;
    void save() override;
    // Also stores one picture record per record of the new list.
    void setAdList(std::unique_ptr<BannerAdList> list) override;
    // A record without a product GUID is stale: its key is removed and null
    // comes back.
    std::unique_ptr<BannerAdRecord> loadImageRecord(std::int32_t imageId) override;
    void saveImageRecord(std::int32_t imageId, std::int32_t lastModifiedTime, const std::string& guid) override;
    void deleteImageRecord(std::int32_t imageId) override;
    // The low byte of the stored flag (256 reads 0); 1 when none is stored.
    std::uint16_t getDisplayBannerAds(const std::string& productGuid) override;
    void setDisplayBannerAds(const std::string& productGuid, std::uint8_t flag) override;

private:
    // "Artwork\<name>" and "Artwork\Images\<image id>".
    std::u16string keyOf(std::u16string_view name) const;
    std::u16string imageKeyOf(std::int32_t imageId) const;

    std::u16string m_keyPrefix = u"Artwork";
};
