#pragma once

#include "core/live/ArgListQueue.h"
#include "core/live/LiveDataSink.h"
#include "core/live/RefCounted.h"
#include "core/text/Guid.h"
#include "core/threads/Clock.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "transfers/ITransferManager.h"
#include "transfers/TransferTypes.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ITransferHost;

// Every file and picture moving between this member and others: the active
// downloads and uploads, the history of finished whole files, the scheduler that lets a limited
// number of whole-file downloads ask their peers (one per peer), and a
// worker that follows the sinks' notifications and ends downloads. Callers
// wait on a download's live events. Any thread may call; the records live
// under the manager's own lock, which the network's callbacks take under the
// core lock and which is never held while the manager calls the network or
// the application.
class CTransferManager : public ITransferManager {
public:
    // Time-outs run on `clock`.
    explicit CTransferManager(ITransferHost& host, Clock& clock = Clock::Real());
    ~CTransferManager() override;
    CTransferManager(const CTransferManager&) = delete;
    CTransferManager& operator=(const CTransferManager&) = delete;

    // A download waiting in state 2 under a new transfer id (into outId).
    // Pictures and thumbnails are asked for by their callers with that id as
    // the request's Token; whole files by the scheduler.
    void AddDownload(const std::string& fileGuid, const std::string& peerGuid, const std::string& name,
                     TransferKind kind, DownloadSinkType sinkType, std::string& outId);
    // A whole file into a temporary file, then the scheduler.
    void QueueFileDownload(const std::string& fileGuid, const std::string& peerGuid, const std::string& name,
                           std::string& outId);
    // The first active download of the file and kind.
    [[nodiscard]] bool FindDownload(const std::string& fileGuid, TransferKind kind, std::string& outId) const;

    // A download's events, made on first use and fired at most once; null
    // for an id that is not active. The caller gets a reference. Start and
    // complete fire [sink with a reference for the receiver, owned text of
    // the transformation]; error fires empty.
    RefPtr<CLiveEvent> GetDownloadStartEvent(const std::string& id);
    RefPtr<CLiveEvent> GetDownloadCompleteEvent(const std::string& id);
    RefPtr<CLiveEvent> GetDownloadErrorEvent(const std::string& id);

    [[nodiscard]] bool GetDownloadInfo(const std::string& id, DownloadInfo& info) const;
    [[nodiscard]] bool GetFinishedDownloadInfo(const std::string& id, DownloadInfo& info) const;
    void CollectDownloadIds(std::set<std::string>& ids, int kindMask) const;
    void CollectFinishedDownloadIds(std::set<std::string>& ids) const;
    void ClearFinishedDownloads();

    // End a download (nothing for an id that is not active): cancelled, its
    // file then taken out of the search results, or failed with the error
    // event and the log line.
    void CancelDownload(const std::string& id);
    void FailDownload(const std::string& id);
    bool FailDownloadFromPeer(const std::string& id, const std::string& peerGuid) override;
    // Fails the peer's downloads that are still waiting for its answer or
    // received nothing yet; those whose bytes flow go on.
    void FailWaitingDownloadsFromPeer(const std::string& peerGuid);
    // Cancels every download, the queued ones with them, and every upload:
    // the session ends.
    void CancelAllTransfers();

    // What peers are sent: an upload lives from OpenUploadSource until its
    // source's status leaves 0; finished whole files stay in the history.
    [[nodiscard]] bool GetUploadInfo(const std::string& id, DownloadInfo& info) const;
    [[nodiscard]] bool GetFinishedUploadInfo(const std::string& id, DownloadInfo& info) const;
    void CollectUploadIds(std::set<std::string>& ids, int kindMask) const;
    void CollectFinishedUploadIds(std::set<std::string>& ids) const;
    void ClearFinishedUploads();
    // Drops the source (status 4): the peer's read fails.
    void CancelUpload(const std::string& id);

    // How long a whole file waits for its member's answer once asked: then
    // it fails, and the member's next file may ask.
    static constexpr std::chrono::milliseconds kAnswerTimeout{60000};

    // The sink a peer's announced answer is written into, or null. Refused:
    // a Token that names no waiting download, an answer from another member
    // than the download's peer or of another file, an announced size below 0
    // or past the kind's cap. An answer whose Status is not "0000" fails the
    // download. Never waits for the database.
    RefPtr<CLiveDataSink> OpenDownloadSink(const DownloadRecord& answer, const std::string& senderGuid);
    // The same for the answer's own Sender: the network's callback.
    RefPtr<CLiveDataSink> OpenDownloadSink(const DownloadRecord& answer) override;
    // What a peer the caller's access checks let through is sent, recorded
    // as an upload: both sizes 0 the stored file as it is (kind 1; only a
    // file that opens as a picture, `actual` its size), else the picture
    // rendered at the size (GetPeerImageData) with the watermark
    // ChoosePeerWatermark picks (kind 4 for 96 x 96, else 2). Null when the
    // file cannot be opened or rendered, or the peer sees no album of it.
    RefPtr<CLiveDataSource> OpenUploadSource(const UploadRequest& request, int actual[2]) override;

    // The worker that follows the sinks' notifications.
    void StartThread();
    void StopThread();

private:
    struct Download;
    struct Upload;
    using DownloadMap = std::map<std::string, std::unique_ptr<Download>>;

    // Under the lock.
    RefPtr<CLiveEvent> DownloadEvent(const std::string& id, RefPtr<CLiveEvent> Download::*member, const char* name);
    Download* FindDownloadRecord(const std::string& id) const;
    // Takes the download out of the active ones and the sink's notifications,
    // its state settled (waiting becomes error), and records a whole file
    // among the finished ones in the same step; null for an id not active.
    std::unique_ptr<Download> Unlink(const std::string& id, int state);
    // Without the lock: imports a whole file, fires the ending's event, tells
    // the application and the history, then runs the scheduler.
    void Finish(std::unique_ptr<Download> download);
    // Under the lock: takes the upload out, unsubscribed, and records a whole
    // file among the finished ones with the source's final status, in the same
    // step, so that a reader sees it active or finished; null when not active.
    std::unique_ptr<Upload> UnlinkUpload(const std::string& id, int finalStatus);
    // Without the lock: the scheduler, then the upload goes.
    void FinishUpload(std::unique_ptr<Upload> upload);
    void StartQueuedDownloads();
    // Fails the download when it is active and, given a member, asked of it.
    bool FailDownloadOf(const std::string& id, const std::string* peerGuid);
    void ThreadMain();
    // Fails the whole files whose member has not answered in time; when the
    // next one's time runs out (Clock::kNever when none waits).
    Clock::TimePoint FailUnansweredDownloads();
    void OnSinkNotified(const CLiveEvent* event, std::uint32_t cookie);
    void OnSourceNotified(const CLiveEvent* event, std::uint32_t cookie);

    ITransferHost& m_host;
    Clock& m_clock;
    // Taken under the core lock (the network's callbacks), never the other
    // way round: nothing of the network or the application runs under it.
    mutable std::mutex m_lock;
    ArgListQueue m_queue;
    std::thread m_thread;
    DownloadMap m_downloads;
    // The download each subscribed sink event reports for. A queued delivery
    // holds its event, so an address is not reused while one waits.
    std::map<const CLiveEvent*, std::string> m_sinkEvents;
    std::map<std::string, DownloadInfo> m_finishedDownloads;
    std::map<std::string, std::unique_ptr<Upload>> m_uploads;
    // The upload each subscribed source event reports for, as for the sinks.
    std::map<const CLiveEvent*, std::string> m_sourceEvents;
    std::map<std::string, DownloadInfo> m_finishedUploads;
};
