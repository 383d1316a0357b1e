/*
 * Carries downloads and uploads from their first record to their ending. A whole file is queued,
 * asked of its peer by StartQueuedDownloads, given a sink by OpenDownloadSink when the peer
 * answers, and ended by Finish; uploads start in OpenUploadSource. Sinks and sources post their
 * changes to m_queue, which the worker thread reads, so StartThread must have run for streams to
 * end and silent peers to time out. The maps and their records are guarded by m_lock. An ending
 * first takes its record out of the map under that lock, then does its slow or outward work
 * without it.
 */
#include "transfers/TransferManager.h"

#include "core/files/PathHelpers.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/PPL_Result.h"
#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Thread.h"
#include "imaging/PictureFiles.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/SendFunctions.h"
#include "transfers/ChoosePeerWatermark.h"
#include "transfers/GetPeerImageData.h"
#include "transfers/ITransferHost.h"
#include "transfers/PLDataSinkSrc.h"
#include "transfers/SizedFileSink.h"
#include "transfers/SizedMemSink.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Messages posted to m_queue. ThreadMain compares each as a whole value, so they are not to be
// combined like flags.
constexpr std::uint32_t kSinkNotified = 1;
constexpr std::uint32_t kSourceNotified = 2;
constexpr std::uint32_t kStop = 4;
// A whole file asked its member: the worker's next time-out changes.
constexpr std::uint32_t kContacted = 8;
// Stands wherever no transformation is named: in new records, in whole-file requests, and in place
// of an empty TransformationGUID in an answer.
const std::string kNoTransformation(GuidKey::kLength, '0');

bool SameGuid(const std::string& a, const std::string& b)
{
    // Sizes are compared first because std::equal reads b for as many characters as a has. The
    // casts are needed since toupper is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string IdOf(const std::string& text)
{
    // Keeps only the leading GUID of a longer text, so an id with something appended still finds
    // its record. Shorter or empty text comes back unchanged.
    return text.substr(0, GuidKey::kLength);
}

// Deleter for the string that FireWithSink allocates; it must cast back to the exact type that was
// created there.
void FreeText(void* text)
{
    delete static_cast<std::string*>(text);
}

// Gives back the reference that FireWithSink takes with AddRef when the argument list lets go of
// the sink.
void ReleaseSink(void* sink)
{
    static_cast<CLiveDataSink*>(sink)->Release();
}

// The most a peer may announce for a kind; whole files go to disk, any size.
std::int64_t MaxAnnouncedBytes(TransferKind kind)
{
    switch (kind) {
    case TransferThumbnail:
        return kMaxThumbnailBytes;
    case TransferPicture:
        return kMaxPictureBytes;
    default:
        return INT64_MAX;
    }
}

// The record a history holds of a finished transfer; false when none.
bool FindFinished(const std::map<std::string, DownloadInfo>& history, const std::string& id, DownloadInfo& info)
{
    const auto found = history.find(id);
    if (found == history.end())
        return false;
    info = found->second;
    return true;
}

// The ids of the active transfers whose kind is in the mask.
template <class Transfers>
void CollectIdsOfKinds(const Transfers& transfers, int kindMask, std::set<std::string>& ids)
{
    // Kinds are tested as bits, so one mask can ask for several of them and a mask of 0 matches
    // nothing. The ids are added to whatever the set already holds.
    for (const auto& [id, transfer] : transfers)
        if ((transfer->kind & kindMask) != 0)
            ids.insert(id);
}

void InsertIds(const std::map<std::string, DownloadInfo>& history, std::set<std::string>& ids)
{
    for (const auto& [id, info] : history)
        ids.insert(id);
}

} // namespace

// One download, owned by m_downloads until Unlink hands it over. The sink, its event and the
// cookie are unset until OpenDownloadSink succeeds, so code must test the sink first unless the
// state is TransferActive, which is set only after a sink exists.
struct CTransferManager::Download {
    std::string id;
    std::string fileGuid;
    std::string peerGuid;
    std::string displayName;
    std::string transformation = kNoTransformation;
    TransferKind kind = TransferWholeFile;
    DownloadSinkType sinkType = SinkTempFile;
    int state = TransferQueued;
    RefPtr<CLiveEvent> startEvent;
    RefPtr<CLiveEvent> completeEvent;
    RefPtr<CLiveEvent> errorEvent;
    RefPtr<CLiveDataSink> sink;
    CLiveEvent* sinkEvent = nullptr; // with a reference while subscribed
    std::uint32_t cookie = 0;
    // Set only when a temp file sink has opened. Finish removes whatever is left at this path,
    // however the download ended.
    std::string tempPath;
    Clock::TimePoint contacted; // when the scheduler asked the member
    // The size the peer announced. Finish compares it with the bytes that arrived before it
    // accepts a download as complete.
    std::int64_t expected = 0;
    std::int64_t received = 0;

    // Leaves the rate out, since that comes from the live sink; GetDownloadInfo adds it.
    DownloadInfo Info() const
    {
        DownloadInfo info;
        info.displayName = displayName;
        info.fileGuid = fileGuid;
        info.peerGuid = peerGuid;
        info.kind = kind;
        info.state = state;
        info.expectedSize = expected;
        info.received = received;
        return info;
    }

    // Fires [sink, transformation text] and forgets the event; the list owns
    // a reference to the sink and the text.
    void FireWithSink(RefPtr<CLiveEvent>& event) const
    {
        // Events are made only when somebody asks for them, so a missing one means nobody is
        // listening.
        if (!event)
            return;
        ArgList args;
        sink->AddRef();
        args.AddOwned(reinterpret_cast<std::uintptr_t>(sink.get()), ReleaseSink);
        args.AddOwned(reinterpret_cast<std::uintptr_t>(new std::string(transformation)), FreeText);
        event->Fire(args);
        // Dropped after firing, so the same record cannot fire it a second time.
        event = nullptr;
    }
};

// One upload. It enters m_uploads only after its source is open and subscribed, so, unlike a
// download, its source and sourceEvent can be used without a test while it is in the map.
struct CTransferManager::Upload {
    std::string id;
    std::string fileGuid;
    std::string peerGuid;
    std::string displayName;
    TransferKind kind = TransferPicture;
    std::int64_t size = 0;
    std::int64_t sent = 0;
    RefPtr<CLiveDataSource> source;
    CLiveEvent* sourceEvent = nullptr; // with a reference while subscribed
    std::uint32_t cookie = 0;

    DownloadInfo Info(int state) const
    {
        DownloadInfo info;
        info.displayName = displayName;
        info.fileGuid = fileGuid;
        info.peerGuid = peerGuid;
        info.kind = kind;
        info.state = state;
        info.expectedSize = size;
        info.received = sent;
        return info;
    }
};

CTransferManager::CTransferManager(ITransferHost& host, Clock& clock) : m_host(host), m_clock(clock), m_queue(clock) {}

CTransferManager::~CTransferManager()
{
    // The worker goes first, so that nothing else ends transfers during the clean-up. The
    // subscriptions must then go, because the events hold the address of m_queue and may outlive
    // this object. Transfers still listed are dropped without passing through Finish, so their
    // events do not fire here.
    StopThread();
    const std::lock_guard lock(m_lock);
    for (auto& [id, download] : m_downloads)
        if (download->sinkEvent) {
            (void)download->sinkEvent->Unsubscribe(download->cookie);
            download->sinkEvent->Release();
        }
    for (auto& [id, upload] : m_uploads) {
        (void)upload->sourceEvent->Unsubscribe(upload->cookie);
        upload->sourceEvent->Release();
    }
}

// Only records the download; nothing is asked of the peer. The scheduler picks up whole files
// alone, so a picture or thumbnail stays queued until an answer carrying its id opens the sink.
void CTransferManager::AddDownload(const std::string& fileGuid, const std::string& peerGuid, const std::string& name,
                                   TransferKind kind, DownloadSinkType sinkType, std::string& outId)
{
    auto download = std::make_unique<Download>();
    download->fileGuid = IdOf(fileGuid);
    download->peerGuid = IdOf(peerGuid);
    download->displayName = name;
    download->kind = kind;
    download->sinkType = sinkType;
    outId = CreateGuidString();
    download->id = outId;
    const std::lock_guard lock(m_lock);
    m_downloads.emplace(outId, std::move(download));
}

void CTransferManager::QueueFileDownload(const std::string& fileGuid, const std::string& peerGuid,
                                         const std::string& name, std::string& outId)
{
    // The new file may be asked for at once, or wait until the limit and its peer allow it.
    // Scheduling runs after AddDownload has released m_lock, which it takes itself.
    AddDownload(fileGuid, peerGuid, name, TransferWholeFile, SinkTempFile, outId);
    StartQueuedDownloads();
}

bool CTransferManager::FindDownload(const std::string& fileGuid, TransferKind kind, std::string& outId) const
{
    const std::lock_guard lock(m_lock);
    // With several matches the first in id order wins, which says nothing about which was queued
    // first.
    for (const auto& [id, download] : m_downloads)
        if (download->kind == kind && SameGuid(download->fileGuid, fileGuid)) {
            outId = id;
            return true;
        }
    return false;
}

// The caller must hold m_lock and use the pointer only while holding it, since another thread may
// unlink and destroy the record afterwards.
CTransferManager::Download* CTransferManager::FindDownloadRecord(const std::string& id) const
{
    const auto found = m_downloads.find(IdOf(id));
    return found == m_downloads.end() ? nullptr : found->second.get();
}

// Makes the event on the first request and returns the same one later, so all askers share it.
// Once the download has been unlinked the result is null, so a waiter has to fetch its event
// before the ending and treat null as already over.
RefPtr<CLiveEvent> CTransferManager::DownloadEvent(const std::string& id, RefPtr<CLiveEvent> Download::*member,
                                                   const char* name)
{
    const std::lock_guard lock(m_lock);
    Download* const download = FindDownloadRecord(id);
    if (!download)
        return nullptr;
    RefPtr<CLiveEvent>& event = download->*member;
    if (!event) {
        event = MakeRefCounted<CLiveEvent>();
        event->SetName(name);
    }
    return event;
}

RefPtr<CLiveEvent> CTransferManager::GetDownloadStartEvent(const std::string& id)
{
    return DownloadEvent(id, &Download::startEvent, "CTransferManager::GetDownloadStartEvent::pEv");
}

RefPtr<CLiveEvent> CTransferManager::GetDownloadCompleteEvent(const std::string& id)
{
    return DownloadEvent(id, &Download::completeEvent, "CTransferManager::GetDownloadCompleteEvent::pEv");
}

RefPtr<CLiveEvent> CTransferManager::GetDownloadErrorEvent(const std::string& id)
{
    return DownloadEvent(id, &Download::errorEvent, "CTransferManager::GetDownloadErrorEvent::pEv");
}

bool CTransferManager::GetDownloadInfo(const std::string& id, DownloadInfo& info) const
{
    const std::lock_guard lock(m_lock);
    const Download* const download = FindDownloadRecord(id);
    if (!download)
        return false;
    info = download->Info();
    // There is no sink before the peer has answered, hence a rate of 0 for queued and contacting
    // downloads.
    info.rate = download->sink ? download->sink->GetRate() : 0;
    return true;
}

bool CTransferManager::GetFinishedDownloadInfo(const std::string& id, DownloadInfo& info) const
{
    const std::lock_guard lock(m_lock);
    return FindFinished(m_finishedDownloads, id, info);
}

void CTransferManager::CollectDownloadIds(std::set<std::string>& ids, int kindMask) const
{
    const std::lock_guard lock(m_lock);
    CollectIdsOfKinds(m_downloads, kindMask, ids);
}

void CTransferManager::CollectFinishedDownloadIds(std::set<std::string>& ids) const
{
    const std::lock_guard lock(m_lock);
    InsertIds(m_finishedDownloads, ids);
}

void CTransferManager::ClearFinishedDownloads()
{
    const std::lock_guard lock(m_lock);
    m_finishedDownloads.clear();
}

void CTransferManager::CollectFinishedUploadIds(std::set<std::string>& ids) const
{
    const std::lock_guard lock(m_lock);
    InsertIds(m_finishedUploads, ids);
}

void CTransferManager::ClearFinishedUploads()
{
    const std::lock_guard lock(m_lock);
    m_finishedUploads.clear();
}

// The caller must hold m_lock. This decides who ends a download: the one that receives the record
// must pass it to Finish, and a later caller gets null. A worker, a cancel and a time-out can
// therefore compete for the same id, yet only one of them ends it.
std::unique_ptr<CTransferManager::Download> CTransferManager::Unlink(const std::string& id, int state)
{
    const auto found = m_downloads.find(IdOf(id));
    if (found == m_downloads.end())
        return nullptr;
    std::unique_ptr<Download> download = std::move(found->second);
    m_downloads.erase(found);
    download->state = state;
    // An unlinked download can no longer run, so a state that still says queued, contacting or
    // active is recorded as an error. OnSinkNotified relies on this when it passes on a stream
    // status unchecked.
    if (download->state == TransferActive || download->state == TransferContacting ||
        download->state == TransferQueued)
        download->state = TransferError;
    if (download->kind == TransferWholeFile) {
        // Into the history in the same step, so that a reader finds it in one
        // list or the other. A complete file is not stored yet: it shows as
        // active until Finish records how the storing went.
        if (download->sink)
            download->received = download->sink->GetTotal();
        DownloadInfo& info = m_finishedDownloads[download->id];
        info = download->Info();
        if (info.state == TransferComplete)
            info.state = TransferActive;
    }
    if (download->sinkEvent) {
        // No notification of this sink reaches the worker any more; one that
        // waits finds no download for its event and is dropped.
        (void)download->sinkEvent->Unsubscribe(download->cookie);
        // The key is removed while our reference still keeps the event alive, so its address
        // cannot belong to a new event while the old entry exists.
        m_sinkEvents.erase(download->sinkEvent);
        download->sinkEvent->Release();
        download->sinkEvent = nullptr;
    }
    return download;
}

void CTransferManager::CancelDownload(const std::string& id)
{
    std::unique_ptr<Download> download;
    {
        const std::lock_guard lock(m_lock);
        download = Unlink(id, TransferCancelled);
    }
    if (!download)
        return;
    // Unlink has already unsubscribed the queue, so this change of status posts nothing to the
    // worker and cannot end the download twice.
    if (download->sink)
        download->sink->SetStatus(StreamDropped);
    // Search hits are keyed by the file, not by the transfer.
    const std::string fileGuid = download->fileGuid;
    Finish(std::move(download));
    m_host.RemoveFromSearchResults(fileGuid);
}

void CTransferManager::FailDownload(const std::string& id)
{
    (void)FailDownloadOf(id, nullptr);
}

bool CTransferManager::FailDownloadFromPeer(const std::string& id, const std::string& peerGuid)
{
    const std::string peer = IdOf(peerGuid);
    return FailDownloadOf(id, &peer);
}

// A null peerGuid accepts whichever peer the download has. The peer is checked and the record
// unlinked under one lock, so the download cannot end or change between the two. False means that
// no such download exists or that it belongs to another peer.
bool CTransferManager::FailDownloadOf(const std::string& id, const std::string* peerGuid)
{
    std::unique_ptr<Download> download;
    {
        const std::lock_guard lock(m_lock);
        const Download* const found = FindDownloadRecord(id);
        if (!found || (peerGuid && !SameGuid(found->peerGuid, *peerGuid)))
            return false;
        download = Unlink(id, TransferError);
    }
    if (download->sink)
        download->sink->SetStatus(StreamFailed);
    Finish(std::move(download));
    return true;
}

// Fails what the peer has not begun to deliver: downloads that are not active, and active ones
// without a single byte. Those with data already received are left to run.
void CTransferManager::FailWaitingDownloadsFromPeer(const std::string& peerGuid)
{
    std::vector<std::string> ids;
    {
        const std::lock_guard lock(m_lock);
        for (const auto& [id, download] : m_downloads)
            if (SameGuid(download->peerGuid, peerGuid) &&
                (download->state != TransferActive || download->sink->GetTotal() == 0))
                ids.push_back(id);
    }
    // FailDownload takes m_lock and erases from the map, so it can run neither inside the loop
    // above nor under its lock. An id that ended in the meantime is simply not found.
    for (const std::string& id : ids)
        FailDownload(id);
}

void CTransferManager::CancelAllTransfers()
{
    // All taken out first, so that no ending starts a queued one.
    std::vector<std::unique_ptr<Download>> downloads;
    std::vector<std::unique_ptr<Upload>> uploads;
    {
        const std::lock_guard lock(m_lock);
        // Unlink erases the entry it is given, so taking the first until none is left needs no
        // iterator into a changing map.
        while (!m_downloads.empty())
            downloads.push_back(Unlink(m_downloads.begin()->first, TransferCancelled));
        while (!m_uploads.empty())
            uploads.push_back(UnlinkUpload(m_uploads.begin()->first, StreamDropped));
    }
    for (std::unique_ptr<Download>& download : downloads) {
        if (download->sink)
            download->sink->SetStatus(StreamDropped);
        Finish(std::move(download));
    }
    for (std::unique_ptr<Upload>& upload : uploads) {
        upload->source->SetStatus(StreamDropped);
        FinishUpload(std::move(upload));
    }
}

bool CTransferManager::GetUploadInfo(const std::string& id, DownloadInfo& info) const
{
    const std::lock_guard lock(m_lock);
    const auto found = m_uploads.find(IdOf(id));
    if (found == m_uploads.end())
        return false;
    // Whatever is still in m_uploads is reported as active; final states are found only in the
    // history.
    info = found->second->Info(TransferActive);
    info.rate = found->second->source->GetRate();
    return true;
}

bool CTransferManager::GetFinishedUploadInfo(const std::string& id, DownloadInfo& info) const
{
    const std::lock_guard lock(m_lock);
    return FindFinished(m_finishedUploads, id, info);
}

void CTransferManager::CollectUploadIds(std::set<std::string>& ids, int kindMask) const
{
    const std::lock_guard lock(m_lock);
    CollectIdsOfKinds(m_uploads, kindMask, ids);
}

void CTransferManager::CancelUpload(const std::string& id)
{
    std::unique_ptr<Upload> upload;
    {
        const std::lock_guard lock(m_lock);
        upload = UnlinkUpload(id, StreamDropped);
    }
    if (!upload)
        return;
    upload->source->SetStatus(StreamDropped);
    FinishUpload(std::move(upload));
}

// The caller must hold m_lock and pass the record on to FinishUpload. Null means that the upload
// was already taken out by another ending.
std::unique_ptr<CTransferManager::Upload> CTransferManager::UnlinkUpload(const std::string& id, int finalStatus)
{
    const auto found = m_uploads.find(IdOf(id));
    if (found == m_uploads.end())
        return nullptr;
    std::unique_ptr<Upload> upload = std::move(found->second);
    m_uploads.erase(found);
    // Read before the history entry is made, so that the entry shows the final byte count. Only
    // whole files are entered; pictures and thumbnails leave no trace.
    upload->sent = upload->source->GetTotal();
    if (upload->kind == TransferWholeFile)
        m_finishedUploads[upload->id] = upload->Info(finalStatus);
    (void)upload->sourceEvent->Unsubscribe(upload->cookie);
    m_sourceEvents.erase(upload->sourceEvent);
    upload->sourceEvent->Release();
    upload->sourceEvent = nullptr;
    return upload;
}

void CTransferManager::FinishUpload(std::unique_ptr<Upload> /*upload, released after the scheduler ran*/)
{
    StartQueuedDownloads();
}

// Ends a download that Unlink has taken out. It must be called without m_lock, which it takes
// itself, as does the scheduling at its end. The order matters: the size is checked, the file
// stored, the history and host told, the event fired, and only then is the next file asked for.
void CTransferManager::Finish(std::unique_ptr<Download> download)
{
    if (download->sink)
        download->received = download->sink->GetTotal();
    // With 1000 bytes announced and 900 received, a stream that closed as complete becomes an
    // error here, before the store step below can accept the short file.
    if (download->state == TransferComplete && download->received != download->expected)
        download->state = TransferError; // closed "complete" short of what was announced
    // Only file sinks have something to close, store and remove; memory and pipe sinks skip this
    // block. The file is closed first because the host then works on it by its path.
    if (auto* const file = dynamic_cast<CLiveFileSink*>(download->sink.get())) {
        (void)file->Close();
        // A move may copy across file systems: it runs without the lock, and
        // the download counts as complete only once the file is stored.
        if (download->state == TransferComplete &&
            !m_host.StoreCompletedDownload(download->fileGuid, download->tempPath)) {
            download->state = TransferError;
            download->sink->SetStatus(StreamFailed);
        }
        // Clears away the partial file of a failed or cancelled download. After a successful move
        // nothing is left at the path, which std::filesystem::remove does not count as an error.
        std::error_code ignored;
        std::filesystem::remove(download->tempPath, ignored);
    }
    // The history and the application hear of the ending before its event
    // fires, so that a waiter finds them told. Only the entry Unlink made is
    // brought up to date: one the member cleared while the file was stored
    // stays cleared.
    if (download->kind == TransferWholeFile) {
        const std::lock_guard lock(m_lock);
        if (const auto entry = m_finishedDownloads.find(download->id); entry != m_finishedDownloads.end())
            entry->second = download->Info();
    }
    // A cancelled download does not come here: it is not logged as failed, and its file is not
    // taken out of the collections.
    if (download->state == TransferError) {
        m_host.RemoveFileFromAllCollections(download->fileGuid);
        m_host.LogWindow("Transfer failed for: " + m_host.GetContactDisplayName(download->peerGuid) + "\n");
    }
    // A cancel fires the error event as well, so a waiter needs both events to hear of every
    // ending. Completion hands over the sink, while the error event carries no arguments.
    if (download->state == TransferComplete) {
        download->FireWithSink(download->completeEvent);
    } else if (download->errorEvent) {
        download->errorEvent->FireEmpty();
        download->errorEvent = nullptr;
    }
    // The record left the map in Unlink, so its place under the limit and its peer are free for a
    // waiting file.
    StartQueuedDownloads();
}

// Asks for waiting whole files, at most one per peer and no more in total than the
// TrafficMaxDownloads setting. It may be called from any thread that does not hold m_lock.
void CTransferManager::StartQueuedDownloads()
{
    std::uint32_t limit = 1;
    // Without settings or a stored value one file runs at a time, whatever a failed read left in
    // limit. A stored 0 starts none.
    if (CLiveOption* const settings = GetUserSettings(); !settings || !settings->GetDWORD("TrafficMaxDownloads", limit))
        limit = 1;
    std::vector<std::pair<std::string, ImageRequestItem>> requests;
    {
        const std::lock_guard lock(m_lock);
        std::set<std::string> busy;
        std::uint32_t count = 0;
        // Counts what already occupies a place. A contacting download counts like an active one,
        // since its peer may begin to send at any moment.
        for (const auto& [id, download] : m_downloads)
            if (download->kind == TransferWholeFile &&
                (download->state == TransferActive || download->state == TransferContacting)) {
                ++count;
                busy.insert(download->peerGuid);
            }
        // Suppose the limit is 3, one file is active from A, and files from A, B, B and C wait in
        // this order. The count starts at 1; A is skipped as busy, the first B makes it 2, the
        // second B is skipped, and C makes it 3, which stops any further start.
        for (const auto& [id, download] : m_downloads) {
            if (count >= limit)
                break;
            if (download->kind != TransferWholeFile || download->state != TransferQueued ||
                busy.contains(download->peerGuid))
                continue;
            ImageRequestItem item;
            item.FileGUID = download->fileGuid;
            // The peer's answer brings this token back, and OpenDownloadSink finds the download by
            // it.
            item.Token = id;
            item.TransformationGUID = kNoTransformation;
            requests.emplace_back(download->peerGuid, std::move(item));
            // Marked under the lock and before the network is called, so that a second thread
            // scheduling at the same time does not ask for the same file again.
            download->state = TransferContacting;
            download->contacted = m_clock.Now();
            busy.insert(download->peerGuid);
            ++count;
        }
    }
    // The worker may be waiting without a limit and has to work out its next deadline. The result
    // of the request below is not used: a download whose request goes nowhere stays in the
    // contacting state until that deadline fails it.
    if (!requests.empty())
        m_queue.PostEmpty(kContacted);
    // The network is called without the lock, which its callbacks take
    // under the core lock.
    for (const auto& [peer, item] : requests)
        (void)RequestImagesFromPeer({item}, peer);
}

// Turns a peer's answer into an open sink. Null is returned for an unknown token, a download
// already active, another file or another sender, and none of these changes the download. A queued
// state is accepted too, because the scheduler marks only whole files as contacting.
RefPtr<CLiveDataSink> CTransferManager::OpenDownloadSink(const DownloadRecord& answer, const std::string& senderGuid)
{
    std::unique_lock lock(m_lock);
    Download* const download = FindDownloadRecord(answer.Token);
    if (!download || (download->state != TransferContacting && download->state != TransferQueued) ||
        answer.FileGUID != download->fileGuid || !SameGuid(senderGuid, download->peerGuid))
        return nullptr;
    // The announced size comes from the peer, so it is checked before any buffer or file is made
    // for it. A refused status, a negative size or one above the limit for the kind ends the
    // download as an error.
    if (answer.Status != "0000" || answer.Size < 0 || answer.Size > MaxAnnouncedBytes(download->kind)) {
        std::unique_ptr<Download> refused = Unlink(answer.Token, TransferError);
        // Finish takes m_lock itself, so it has to be released here; this is why the method uses a
        // unique_lock.
        lock.unlock();
        Finish(std::move(refused));
        return nullptr;
    }
    RefPtr<CLiveDataSink> sink;
    switch (download->sinkType) {
    case SinkPicturePipe: {
        auto pipe = RefPtr<PLDataSinkSrc>::Adopt(new PLDataSinkSrc);
        // This call reports success with 0, unlike the memory and file sinks below, where 0 means
        // failure.
        if (pipe->OpenWithSize(answer.Size, kMaxPictureBytes) == 0)
            sink = pipe.get();
        break;
    }
    case SinkMemory: {
        auto memory = RefPtr<SizedMemSink>::Adopt(new SizedMemSink);
        if (memory->OpenWithSize(answer.Size) != 0)
            sink = memory.get();
        break;
    }
    case SinkTempFile: {
        std::string path;
        if (MakeTempFileNameStd(path, "tmp", false) == 0)
            break;
        auto file = RefPtr<SizedFileSink>::Adopt(new SizedFileSink(answer.Size));
        if (file->Open(path) != 0) {
            sink = file.get();
            // Recorded only for a sink that opened. On failure the path is removed right here,
            // since Finish would never learn of it.
            download->tempPath = path;
        } else {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        break;
    }
    }
    // Nothing could be made to hold the bytes: the download waits on.
    if (!sink)
        return nullptr;
    download->sink = sink;
    // Set before the start event fires, because the event carries this text along with the sink.
    download->transformation = answer.TransformationGUID.empty() ? kNoTransformation : answer.TransformationGUID;
    download->FireWithSink(download->startEvent);
    sink->SetStatus(StreamStarted);
    sink->SetKey(download->id.c_str());
    download->state = TransferActive;
    download->expected = answer.Size;
    download->received = 0;
    (void)sink->GetEvent(&download->sinkEvent);
    // Subscribed after the status was set to started, so that opening the stream does not notify
    // the worker. The map entry follows under the same lock, so a notification that arrives at
    // once waits in OnSinkNotified until the entry can be found.
    download->cookie = download->sinkEvent->SubscribeQueue(&m_queue, kSinkNotified);
    m_sinkEvents[download->sinkEvent] = download->id;
    return sink;
}

RefPtr<CLiveDataSink> CTransferManager::OpenDownloadSink(const DownloadRecord& answer)
{
    return OpenDownloadSink(answer, answer.Sender);
}

// Opens what a peer asked for: the file itself when either requested dimension is 0, otherwise a
// picture rendered for the requested box. On null nothing has been registered and the values in
// actual are not to be used.
RefPtr<CLiveDataSource> CTransferManager::OpenUploadSource(const UploadRequest& request, int actual[2])
{
    // Read and rendered outside the manager's lock: a slow disk or decode
    // stalls no message.
    auto upload = std::make_unique<Upload>();
    RefPtr<CLiveDataSource> source;
    if (request.requested[0] == 0 || request.requested[1] == 0) {
        // Files that open as no picture are never sent whole; audio and
        // video open as the picture their plug-in shows. Opening is all that
        // is asked: the size announced is the one the file's record holds.
        if (request.path.empty() || !CanOpenImage(request.path))
            return nullptr;
        actual[0] = request.pictureSize[0];
        actual[1] = request.pictureSize[1];
        auto file = RefPtr<CLiveFileSource>::Adopt(new CLiveFileSource);
        if (!file->Open(request.path))
            return nullptr;
        upload->kind = TransferWholeFile;
        source = file.get();
    } else {
        // Comes before the rendering, so that a refused request costs no decoding.
        std::string watermark;
        if (!ChoosePeerWatermark(request.isPicture, request.requested, request.transformation, request.albums,
                                 watermark))
            return nullptr;
        int box[2] = {};
        ClampPeerPictureBox(request.requested, request.pictureSize, box);
        PeerImageData image;
        if (!GetPeerImageData(request.fileGuid, watermark, box, request.fileDate, request.path,
                              request.pictureSize, image))
            return nullptr;
        auto memory = RefPtr<CLiveMemSource>::Adopt(new CLiveMemSource);
        if (memory->SetData(image.bytes.data(), static_cast<int>(image.bytes.size())) == 0)
            return nullptr;
        // Taken from the rendered image rather than the request, since the box was clamped and the
        // result may be smaller.
        actual[0] = image.width;
        actual[1] = image.height;
        // Only exactly 96 by 96 counts as a thumbnail; 96 by 120 is listed as a picture.
        upload->kind = request.requested[0] == 96 && request.requested[1] == 96 ? TransferThumbnail
                                                                                : TransferPicture;
        source = memory.get();
    }
    upload->id = CreateGuidString();
    upload->fileGuid = IdOf(request.fileGuid);
    upload->peerGuid = IdOf(request.peerGuid);
    upload->displayName = std::filesystem::path(request.path).filename().string();
    upload->size = source->GetSize();
    upload->source = source;
    source->SetStatus(StreamStarted);
    source->SetKey(upload->id.c_str());
    // Taken only for the registration. Both maps are filled before it is released, so a
    // notification from the new source finds its upload.
    const std::lock_guard lock(m_lock);
    (void)source->GetEvent(&upload->sourceEvent);
    upload->cookie = upload->sourceEvent->SubscribeQueue(&m_queue, kSourceNotified);
    m_sourceEvents[upload->sourceEvent] = upload->id;
    m_uploads.emplace(upload->id, std::move(upload));
    return source;
}

void CTransferManager::StartThread()
{
    // A second call while the worker runs does nothing. m_thread is not guarded by m_lock, so
    // starting and stopping must not overlap.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { ThreadMain(); });
}

// Returns once the worker has finished the message in hand, which can include storing a file. It
// must not be called from the worker or with m_lock held, as the join would then never end.
// Afterwards the thread can be started again.
void CTransferManager::StopThread()
{
    if (!m_thread.joinable())
        return;
    m_queue.PostEmpty(kStop);
    m_thread.join();
}

void CTransferManager::ThreadMain()
{
    PPL_SetThreadName("TransferManager");
    // When the next whole file's member has been silent too long.
    Clock::TimePoint check = Clock::kNever;
    // Each round waits for a message or the nearest deadline, looks for silent peers if that is
    // due, then handles the message. With no deadline pending the wait has no limit.
    for (;;) {
        int timeout = PPL_INFINITE;
        if (check != Clock::kNever) {
            // Rounded up, so that the wait never ends before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(check - m_clock.Now()).count();
            // With 12.3 ms left the wait is 13 ms; a deadline already passed gives a negative
            // value, which becomes 0. The upper bound also keeps the cast to int within range.
            timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, kAnswerTimeout.count()));
        }
        std::uint32_t message = 0;
        ArgList delivery;
        const bool got = m_queue.Wait(&message, &delivery, timeout) != 0;
        // The last test covers a message that arrives after the deadline. Without it, steady
        // traffic would keep the wait from timing out and silent peers would never be failed.
        if (!got || message == kContacted || m_clock.Now() >= check)
            check = FailUnansweredDownloads();
        // A time-out brings no message and so no delivery to handle.
        if (!got)
            continue;
        if (message == kStop) {
            delivery.Release();
            return;
        }
        // The event pointer serves only as a key for the lookup, and the cookie tells which
        // subscription it came from. The delivery is released afterwards, whichever message it
        // was.
        if (message == kSinkNotified)
            OnSinkNotified(delivery.Get<CLiveEvent*>(0), delivery.Get<std::uint32_t>(1));
        else if (message == kSourceNotified)
            OnSourceNotified(delivery.Get<CLiveEvent*>(0), delivery.Get<std::uint32_t>(1));
        delivery.Release();
    }
}

// Fails each whole file whose peer has stayed silent for kAnswerTimeout and returns the nearest
// deadline among the rest, or kNever when no other file is waiting for an answer.
Clock::TimePoint CTransferManager::FailUnansweredDownloads()
{
    const Clock::TimePoint now = m_clock.Now();
    Clock::TimePoint next = Clock::kNever;
    // Taken out under the lock, so that an answer arriving meanwhile finds
    // them gone rather than having its flowing data failed.
    std::vector<std::unique_ptr<Download>> late;
    {
        const std::lock_guard lock(m_lock);
        std::vector<std::string> ids;
        for (const auto& [id, download] : m_downloads) {
            if (download->kind != TransferWholeFile || download->state != TransferContacting)
                continue;
            const Clock::TimePoint deadline = download->contacted + kAnswerTimeout;
            // A deadline reached exactly counts as passed. Of two files asked 10 s apart, when the
            // first one's deadline is now, the first is failed and next becomes now plus 10 s.
            if (deadline <= now)
                ids.push_back(id);
            else
                next = std::min(next, deadline);
        }
        // Done in a second loop because Unlink erases from the map that the first one walks.
        for (const std::string& id : ids)
            late.push_back(Unlink(id, TransferError));
    }
    if (!late.empty())
        m_host.LogWindow("Transfer failure: timed out\n");
    for (std::unique_ptr<Download>& download : late)
        Finish(std::move(download)); // may ask the member's next file, which posts kContacted
    return next;
}

// Runs on the worker for each change a sink reports. It brings the byte count up to date and, once
// the stream is no longer in its started state, unlinks the download and finishes it outside the
// lock.
void CTransferManager::OnSinkNotified(const CLiveEvent* event, std::uint32_t cookie)
{
    std::unique_ptr<Download> ended;
    {
        const std::lock_guard lock(m_lock);
        // Looked up by its event, never through the list's sink pointer: the
        // download may have ended and let its sink go meanwhile.
        const auto found = m_sinkEvents.find(event);
        if (found == m_sinkEvents.end())
            return;
        Download* const download = FindDownloadRecord(found->second);
        // The cookie has to match as well, since a new event may have been given the address of
        // one already freed.
        if (!download || download->cookie != cookie)
            return;
        // Takes all waiting argument lists at once. They are not read, because the total and the
        // status come from the sink itself, so several notifications can be served by one pass.
        while (ArgList* const args = download->sinkEvent->PopArgs(cookie))
            args->Release();
        download->received = download->sink->GetTotal();
        const int status = download->sink->GetStatus();
        if (status == StreamStarted)
            return;
        // The stream's final status becomes the transfer's state; Finish may still turn a complete
        // one into an error.
        ended = Unlink(download->id, status);
    }
    Finish(std::move(ended));
}

// The counterpart for uploads, with the same lookup by event and cookie. Any status other than
// started ends the upload, and that status is what the history keeps for a whole file.
void CTransferManager::OnSourceNotified(const CLiveEvent* event, std::uint32_t cookie)
{
    std::unique_ptr<Upload> ended;
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_sourceEvents.find(event);
        if (found == m_sourceEvents.end())
            return;
        const auto upload = m_uploads.find(found->second);
        if (upload == m_uploads.end() || upload->second->cookie != cookie)
            return;
        // Emptied before the status is read, so that a change made after this point queues a new
        // notification instead of being lost with the old ones.
        while (ArgList* const args = upload->second->sourceEvent->PopArgs(cookie))
            args->Release();
        upload->second->sent = upload->second->source->GetTotal();
        if (upload->second->source->GetStatus() == StreamStarted)
            return;
        const std::string id = found->second; // the entry goes with the unlink
        ended = UnlinkUpload(id, upload->second->source->GetStatus());
    }
    // Called after the lock is released, because it runs the scheduler, which takes m_lock.
    FinishUpload(std::move(ended));
}
