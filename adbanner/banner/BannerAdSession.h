#pragma once

#include "adbanner/banner/BannerAdList.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class BannerAdRecord;
class WorkerThread;

// One banner session: the addresses and paths it works with, the current ad
// list, the place of the ad handed out last and the worker of the last
// update. ArtworkManager keeps it in the registry.
//
// The update worker replaces the list and the feed's date while the host may
// ask for ads, so the list, the index and the date sit under one lock. A
// caller that keeps a record of the list (nextAd, getAdList) holds lock()
// for as long as it uses it.
class BannerAdSession {
public:
    BannerAdSession();
    // An index below -1 is taken as -1, so that the next ad is the first.
    virtual void setCurrentArtworkIndex(std::int32_t index);
    // Deletes the ad list and the worker object (whose thread has ended by
    // then: the owner stops and joins it first).
    virtual ~BannerAdSession();
    BannerAdSession(const BannerAdSession&) = delete;
    BannerAdSession& operator=(const BannerAdSession&) = delete;

    virtual void load(const std::string& sessionName) = 0;
    virtual void save() = 0;
    virtual void setLastModifiedDate(std::int32_t date);
    virtual void setArtworkUrl(std::string url);
    virtual void setImpressionUrl(std::string url);
    virtual void setXmlPath(std::u16string path);
    virtual void setArtworkDirectory(std::u16string path);
    virtual void setSessionName(std::string name);
    // Takes the new list and deletes the one held before, with its records.
    virtual void setAdList(std::unique_ptr<BannerAdList> list);
    // Takes the worker of a new update. The one it replaces has reported its
    // end (the running-update mark kept a new update out until then); it is
    // deleted here, which waits for the last steps of its thread.
    virtual void setWorkerThread(std::unique_ptr<WorkerThread> thread);
    // The picture's stored record (image id, time and product GUID), or null.
    virtual std::unique_ptr<BannerAdRecord> loadImageRecord(std::int32_t imageId) = 0;
    virtual void saveImageRecord(std::int32_t imageId, std::int32_t lastModifiedTime, const std::string& guid) = 0;
    virtual void deleteImageRecord(std::int32_t imageId) = 0;
    virtual std::uint16_t getDisplayBannerAds(const std::string& productGuid) = 0;
    virtual void setDisplayBannerAds(const std::string& productGuid, std::uint8_t flag) = 0;

    std::int32_t getLastModifiedDate() const;
    std::string getImpressionUrl() const;
    std::string getArtworkUrl() const;
    std::u16string getXmlPath() const;
    std::u16string getArtworkDirectory() const;
    std::string getSessionName() const;
    // Null until a list was set; its records are valid while lock() is held.
    BannerAdList* getAdList() const;
    WorkerThread* getWorkerThread() const;
    std::int32_t getCurrentArtworkIndex() const;

    // The ad after the one handed out last, going round; null when there is
    // no ad. The record stays the list's: hold lock() while using it.
    BannerAdRecord* nextAd();

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(m_lock); }

private:
    mutable std::recursive_mutex m_lock;
    std::int32_t m_lastModifiedDate = 1;
    std::string m_impressionUrl;
    std::string m_artworkUrl;
    std::u16string m_xmlPath;
    std::u16string m_artworkDirectory;
    std::string m_sessionName;
    std::unique_ptr<BannerAdList> m_adList;
    std::unique_ptr<WorkerThread> m_workerThread;
    std::int32_t m_currentArtworkIndex = 0;
};
