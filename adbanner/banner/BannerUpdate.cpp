/*
 * Runs one banner update on a worker thread, from feed to finished list. bannerUpdateWorker
 * gathers the parameters and reports to the host, while RunUpdate takes the steps in a fixed
 * order: feed, stored picture times, pictures, pruning, then the cut to the session's own ads. One
 * list is filled, corrected and shortened along the way, and the session receives it only at the
 * very end, so a failed or stopped run leaves the session's current list in place. The running
 * mark travels from starter to worker through a slot guarded by a lock.
 */
#include "adbanner/banner/BannerUpdate.h"

#include "adbanner/akus10.h"
#include "adbanner/banner/BannerAdList.h"
#include "adbanner/banner/BannerAdSession.h"
#include "adbanner/banner/BannerAdXML.h"
#include "adbanner/banner/ProductVersions.h"
#include "adbanner/support/FileUtils.h"
#include "adbanner/support/HttpTransfer.h"
#include "adbanner/support/StringUtils.h"
#include "adbanner/support/WorkerThread.h"
#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMException.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct MarkSlot {
    std::mutex lock;
    std::unique_ptr<NamedMutexHandle> mark;
};

MarkSlot& Slot()
{
    // Built at the first call, which C++ makes safe even when two threads arrive together.
    static MarkSlot slot;
    return slot;
}

void Report(AdUpdateProgressCallback progress, void* context, std::int32_t status)
{
    if (progress)
        progress(status, context);
}

// The picture download's progress function: stops when the update is asked to.
std::int32_t StopWhenAsked(void* context, double, double)
{
    // Minus one makes the transfer stop, zero lets it go on. Without a worker there is nobody to
    // ask, so the downloads run to their end.
    const auto* worker = static_cast<const WorkerThread*>(context);
    return worker && worker->isStopRequested() ? -1 : 0;
}

// Image 12 becomes "12.jpg" in the folder. buildBannerImage forms the same name to find the
// picture, and prunePictures reads the id back out of it, so the three must change together.
std::u16string PicturePath(const std::u16string& directory, std::int32_t imageId)
{
    return directory + pathSeparator() + intToWideString(imageId) + u".jpg";
}

struct UpdateInputs {
    BannerAdSession* session;
    const AKQProductVersionList* products;
    InstallationInfoCallback installationInfo;
    void* installationInfoContext;
};

// The steps after the start; true when the session has its new ads.
bool RunUpdate(const UpdateInputs& inputs, WorkerThread& worker, const std::string& sessionName)
{
    BannerAdSession& session = *inputs.session;
    if (downloadFeed(session) != kDownloadOk || worker.isStopRequested())
        return false;
    std::unique_ptr<BannerAdList> list =
        BannerAdXML::read(session.getXmlPath(), inputs.products, inputs.installationInfo, inputs.installationInfoContext);
    // Must come before the picture download, which sends these times as its "changed since"
    // values.
    restorePictureTimes(session, *list);
    if (downloadPictures(session.getArtworkDirectory(), *list, &worker) != kDownloadOk)
        return false;
    // Cancelled downloads took their records out of the list: pruning by it
    // would delete pictures the feed still shows.
    if (worker.isStopRequested())
        return false;
    // Pruning needs the list with the ads of all the host's products. Were it cut to this
    // session's ads first, the pictures of the other products would look unlisted and be deleted.
    prunePictures(session, *list, inputs.products);
    keepSessionAds(*list, sessionName);
    session.setAdList(std::move(list));
    return true;
}

} // namespace

void storeUpdateMark(std::unique_ptr<NamedMutexHandle> mark)
{
    const std::lock_guard guard(Slot().lock);
    Slot().mark = std::move(mark);
}

std::unique_ptr<NamedMutexHandle> takeUpdateMark()
{
    const std::lock_guard guard(Slot().lock);
    // Moving out leaves the slot empty, so the mark has one owner at a time and a second take gets
    // null.
    return std::move(Slot().mark);
}

void bannerUpdateWorker(WorkerThread* worker)
{
    // Held through the whole update, whichever way RunUpdate ends.
    auto mark = std::make_unique<NamedMutexHolder>(takeUpdateMark());
    UpdateInputs inputs{};
    inputs.session = static_cast<BannerAdSession*>(worker->getParameter("currentSession"));
    inputs.products = static_cast<const AKQProductVersionList*>(worker->getParameter("productsToDownloadAds"));
    inputs.installationInfo = reinterpret_cast<InstallationInfoCallback>(worker->getParameter("installationInfoCallback"));
    inputs.installationInfoContext = worker->getParameter("installationInfoContext");
    const auto progress = reinterpret_cast<AdUpdateProgressCallback>(worker->getParameter("adUpdateProgressCallback"));
    void* progressContext = worker->getParameter("adUpdateProgressContext");

    // Stays false for a missing session, a step that gave up or any exception, so each of these
    // ends in the failed report. Without a session that is the only report, as the started one is
    // skipped.
    bool succeeded = false;
    if (inputs.session) {
        const std::string sessionName = inputs.session->getSessionName();
        Report(progress, progressContext, AKUS_UPDATE_STARTED);
        try {
            succeeded = RunUpdate(inputs, *worker, sessionName);
        } catch (ZepaException* error) {
            const std::unique_ptr<ZepaException> owned(error); // its text is not the host's business
        } catch (DOMException* error) {
            const std::unique_ptr<DOMException> owned(error);
        } catch (...) {
        }
    }
    mark.reset();
    // The last thing the worker does: the host may release the session or
    // replace this worker from within the call.
    Report(progress, progressContext, succeeded ? AKUS_UPDATE_SUCCEEDED : AKUS_UPDATE_FAILED);
}

std::int32_t downloadFeed(BannerAdSession& session)
{
    const std::u16string path = session.getXmlPath();
    // The stored date counts only while the file it belongs to exists. With the file gone, a "not
    // modified" answer would leave nothing to read, so 1, a second after the epoch, asks for any
    // version.
    const std::int64_t since = fileExists(path) ? session.getLastModifiedDate() : 1;
    HttpTransfer transfer;
    transfer.initialize();
    TransferLimits limits;
    limits.maxMemoryBytes = BannerAdXML::kMaxFeedBytes;
    transfer.setLimits(limits);
    TransferStatus status = transferFailed;
    std::int64_t fileTime = 0;
    const TransferBuffer feed = transfer.downloadToMemory(session.getArtworkUrl(), since, true, status, fileTime);
    transfer.cleanup();
    // The cached file is still current, so neither it nor the stored date is touched.
    if (status == transferNotModified)
        return kDownloadOk;
    if (status != transferOk)
        return kDownloadFailed;
    // The size fits the cast, as the limit set above is 1048576 bytes. The date is stored only
    // after the write succeeded; otherwise the next update could be told "not modified" about a
    // feed that was never saved.
    if (!writeWholeFile(path, feed.bytes.data(), static_cast<std::int32_t>(feed.bytes.size())))
        return kDownloadNotStored;
    session.setLastModifiedDate(static_cast<std::int32_t>(fileTime));
    return kDownloadOk;
}

std::int32_t downloadPictures(const std::u16string& directory, BannerAdList& list, WorkerThread* worker)
{
    // The snapshot keeps its length while the loop at the end removes records from the list, so
    // index i means the same picture in records, urls, paths, times and statuses.
    const std::vector<BannerAdRecord*> records = list.snapshot();
    std::vector<std::string> urls;
    std::vector<std::u16string> paths;
    std::vector<std::int64_t> times;
    for (const BannerAdRecord* record : records) {
        urls.push_back(record->getImageUrl());
        paths.push_back(PicturePath(directory, record->getImageId()));
        times.push_back(fileExists(paths.back()) ? record->getLastModifiedTime() : 1);
    }
    if (!isDirectory(directory)) {
        (void)createDirectory(directory); // whether it worked is asked next
        if (!isDirectory(directory))
            return kDownloadNotStored;
    }
    std::vector<TransferStatus> statuses;
    HttpTransfer transfer;
    transfer.initialize();
    // The times go in as the dates to compare with and are read back below as the server's.
    transfer.downloadToFiles(urls, paths, statuses, &times, true, &StopWhenAsked, worker);
    transfer.cleanup();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A picture for which no status came back counts as failed.
        const TransferStatus status = i < statuses.size() ? statuses[i] : transferFailed;
        // An unchanged picture keeps both its record and its old time; only a fresh download
        // brings a new one.
        if (status == transferOk)
            records[i]->setLastModifiedTime(static_cast<std::int32_t>(times[i]));
        else if (status != transferNotModified)
            list.remove(records[i]); // and deleted
    }
    return kDownloadOk;
}

void prunePictures(BannerAdSession& session, const BannerAdList& list, const AKQProductVersionList* products)
{
    const std::vector<BannerAdRecord*> records = list.snapshot();
    for (const std::u16string& file : listFiles(session.getArtworkDirectory(), u"jpg")) {
        const std::int32_t imageId = wideToLong(fileTitle(file));
        const std::unique_ptr<BannerAdRecord> stored = session.loadImageRecord(imageId);
        // A file without a stored record cannot be tied to a product, so it is left alone, like
        // those of products the host did not name.
        if (!stored || !listsProduct(products, stored->getProductGuid()))
            continue;
        // With images 12 and 15 in the list, "12.jpg" stays, while "14.jpg" goes together with its
        // stored record.
        const bool listed = std::any_of(records.begin(), records.end(),
                                        [imageId](const BannerAdRecord* record) { return record->getImageId() == imageId; });
        if (!listed) {
            (void)deleteFile(file); // one already gone is what we want
            session.deleteImageRecord(imageId);
        }
    }
}

void restorePictureTimes(BannerAdSession& session, const BannerAdList& list)
{
    // A picture with no stored record keeps the time it already has.
    for (BannerAdRecord* record : list.snapshot()) {
        if (const std::unique_ptr<BannerAdRecord> stored = session.loadImageRecord(record->getImageId()))
            record->setLastModifiedTime(stored->getLastModifiedTime());
    }
}

void keepSessionAds(BannerAdList& list, const std::string& sessionName)
{
    // Walks a snapshot, because removing from the list itself would disturb the loop.
    for (const BannerAdRecord* record : list.snapshot()) {
        if (record->getProductGuid() != sessionName)
            list.remove(record); // and deleted
    }
}
