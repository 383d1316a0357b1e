#pragma once

#include "adbanner/support/NamedMutex.h"
#include "platform/akv10/akv10.h"

#include <cstdint>
#include <memory>
#include <string>

class BannerAdList;
class BannerAdSession;
class WorkerThread;

// The named mutex that marks a running banner update, machine-wide.
inline constexpr const char* kUpdateMutexName = "ZepaProductUpsell";

// The slot of the process in which akusUpdateBannerAds leaves the update's
// mark for its worker to take (and takes it back when the worker did not start).
void storeUpdateMark(std::unique_ptr<NamedMutexHandle> mark);
std::unique_ptr<NamedMutexHandle> takeUpdateMark();

// The thread function of an update, reading the worker's parameters
// "currentSession", "productsToDownloadAds", "installationInfoCallback",
// "installationInfoContext", "adUpdateProgressCallback" and
// "adUpdateProgressContext": it downloads the feed when it changed, reads
// it, downloads the new and changed pictures, prunes the picture folder and
// hands the session its new list. The host is told 0, then 1 or 2; the mark
// is let go before the last of these, so that the host may start the next
// update as soon as it hears the end. A stop request ends the update with 2
// at its next step (the picture download at once) and changes nothing.
void bannerUpdateWorker(WorkerThread* worker);

// Results of the feed and picture downloads.
inline constexpr std::int32_t kDownloadOk = 0;
inline constexpr std::int32_t kDownloadFailed = 1;
inline constexpr std::int32_t kDownloadNotStored = 5;

// Fetches the session's feed into its XML path when it is newer than the
// cached one (any when there is no file), and keeps the server's time as the
// session's last-modified date. Feeds over BannerAdXML::kMaxFeedBytes fail.
std::int32_t downloadFeed(BannerAdSession& session);
// Fetches every picture of the list that is new or changed into
// "<directory>/<image id>.jpg" (making the folder), keeping each server time
// in its record; records whose picture fails are removed. kDownloadNotStored
// when the folder cannot be made. A worker's stop request cancels the downloads.
std::int32_t downloadPictures(const std::u16string& directory, BannerAdList& list, WorkerThread* worker);
// Deletes the cached pictures (file and record) of the host's products whose
// image id the list no longer holds; pictures of other products stay.
void prunePictures(BannerAdSession& session, const BannerAdList& list, const AKQProductVersionList* products);
// Gives every record whose picture has a stored record that record's time.
void restorePictureTimes(BannerAdSession& session, const BannerAdList& list);
// Removes the records of products other than the session's own.
void keepSessionAds(BannerAdList& list, const std::string& sessionName);
