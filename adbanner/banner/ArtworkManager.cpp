/*
 * Keeps a banner session in the registry, so that its addresses, paths and place in the ad list
 * outlast the process. load() fills the base class's fields through their setters and save()
 * writes the same six values back through the getters, while the locking stays with the base
 * class. A new ad list also leaves one small record per picture, which loadImageRecord() turns
 * back into a BannerAdRecord holding the id, time and GUID. Key names are put together in keyOf()
 * and imageKeyOf().
 */
#include "adbanner/banner/ArtworkManager.h"

#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

// Registry paths part their keys with a backslash (file paths with "/").
constexpr std::u16string_view kKeySeparator = u"\\";

} // namespace

ArtworkManager::ArtworkManager() = default;

std::u16string ArtworkManager::keyOf(std::u16string_view name) const
{
    return m_keyPrefix + std::u16string(kKeySeparator) + std::u16string(name);
}

std::u16string ArtworkManager::imageKeyOf(std::int32_t imageId) const
{
    // The joined name passes through keyOf() as one piece: id 12 becomes "Images\12" and then
    // "Artwork\Images\12".
    return keyOf(u"Images" + std::u16string(kKeySeparator) + intToWideString(imageId));
}

void ArtworkManager::load(const std::string& sessionName)
{
    setSessionName(sessionName);
    RegistrySettings settings(keyOf(toWide(sessionName)));
    const auto lastModifiedDate = static_cast<std::int32_t>(settings.readDword(u"lastModifiedDate", 1));
    std::string artworkUrl = settings.readString(u"artworkUrl", "");
    std::string impressionUrl = settings.readString(u"impressionUrl", "");
    std::u16string xmlPath = settings.readWideString(u"xmlPath", u"");
    // The registry holds unsigned values, so signed ones are cast both ways: an index of -1 is
    // stored as 4294967295 and reads back as -1.
    const auto currentArtworkIndex = static_cast<std::int32_t>(settings.readDword(u"currentArtworkIndex", 0));
    std::u16string artworkDirectory = settings.readWideString(u"artworkDirectory", u"");
    setLastModifiedDate(lastModifiedDate);
    setArtworkUrl(std::move(artworkUrl));
    setXmlPath(std::move(xmlPath));
    setCurrentArtworkIndex(currentArtworkIndex);
    setImpressionUrl(std::move(impressionUrl));
    setArtworkDirectory(std::move(artworkDirectory));
}

void ArtworkManager::save()
{
    RegistrySettings settings(keyOf(toWide(getSessionName())));
    settings.writeDword(u"lastModifiedDate", static_cast<std::uint32_t>(getLastModifiedDate()));
    settings.writeString(u"artworkUrl", getArtworkUrl());
    settings.writeWideString(u"xmlPath", getXmlPath());
    settings.writeDword(u"currentArtworkIndex", static_cast<std::uint32_t>(getCurrentArtworkIndex()));
    settings.writeString(u"impressionUrl", getImpressionUrl());
    settings.writeWideString(u"artworkDirectory", getArtworkDirectory());
}

void ArtworkManager::setAdList(std::unique_ptr<BannerAdList> list)
{
    // What the records hold is taken under the lock and written after it,
    // so that a host asking for an ad meanwhile does not wait for the disk.
    std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> records;
    {
        const auto guard = lock();
        if (list) {
            for (const BannerAdRecord* record : list->snapshot())
                records.emplace_back(record->getImageId(), record->getLastModifiedTime(), record->getProductGuid());
        }
        // The base class takes the lock a second time, which the recursive mutex allows. After the
        // move the records belong to the session and may be deleted by the next list, hence the
        // copies above.
        BannerAdSession::setAdList(std::move(list));
    }
    // Two records with the same image id share one key, so the later one in the list stays.
    for (const auto& [imageId, time, guid] : records)
        saveImageRecord(imageId, time, guid);
}

std::unique_ptr<BannerAdRecord> ArtworkManager::loadImageRecord(std::int32_t imageId)
{
    const std::u16string key = imageKeyOf(imageId);
    std::int32_t time = 1;
    std::string guid;
    {
        RegistrySettings settings(key);
        time = static_cast<std::int32_t>(settings.readDword(u"lastModifiedDate", 1));
        guid = settings.readString(u"guid", "");
    }
    // An id that was never stored reads the empty default as well and ends here too.
    if (guid.empty()) {
        deleteRegistryKey(key);
        return nullptr;
    }
    auto record = std::make_unique<BannerAdRecord>();
    record->setImageId(imageId);
    record->setLastModifiedTime(time);
    record->setProductGuid(std::move(guid));
    return record;
}

void ArtworkManager::saveImageRecord(std::int32_t imageId, std::int32_t lastModifiedTime, const std::string& guid)
{
    RegistrySettings settings(imageKeyOf(imageId));
    settings.writeDword(u"lastModifiedDate", static_cast<std::uint32_t>(lastModifiedTime));
    settings.writeString(u"guid", guid);
}

void ArtworkManager::deleteImageRecord(std::int32_t imageId)
{
    deleteRegistryKey(imageKeyOf(imageId));
}

std::uint16_t ArtworkManager::getDisplayBannerAds(const std::string& productGuid)
{
    RegistrySettings settings(keyOf(toWide(productGuid)));
    return static_cast<std::uint16_t>(settings.readDword(u"displayBannerAds", 1) & 0xFFu);
}

void ArtworkManager::setDisplayBannerAds(const std::string& productGuid, std::uint8_t flag)
{
    // The flag shares the key of a session named by the same GUID; save() writes other values
    // there and leaves it alone.
    RegistrySettings settings(keyOf(toWide(productGuid)));
    settings.writeDword(u"displayBannerAds", flag);
}
