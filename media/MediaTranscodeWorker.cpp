#include "media/MediaTranscodeWorker.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/albums/FileInfoCommit.h"
#include "database/albums/FileSharing.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/MediaEngineCache.h"
#include "media/TranscodeNotices.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/MediaExtensionLists.h"
#include "media/graphs/RunTranscoder.h"
#include "media/graphs/StreamProfile.h"
#include "media/plugins/MediaFileInfo.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int kWaiting = 1;
constexpr int kCopied = 2;
constexpr int kAsIs = 3;
constexpr int kFailed = 4;

// The empty file a job writes into, made safely in the media engine's
// working folder; removed again unless the media cache took it.
class TempTarget {
public:
    TempTarget()
    {
        std::string pattern = (MediaEngineWorkFolder() / "tlkXXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = std::move(pattern);
        }
    }
    ~TempTarget()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempTarget(const TempTarget&) = delete;
    TempTarget& operator=(const TempTarget&) = delete;

    const std::string& Path() const { return m_path; }
    // The cache has moved the file away.
    void Release() { m_path.clear(); }

private:
    std::string m_path;
};

// The row read before the work is not written back: it would undo what was
// written meanwhile (a new date from the file's refresh, and the cache
// entries dropped with it).
// False when the row was not written: it stays waiting.
bool CommitDecodeState(const CT_FileInfo& record, int state)
{
    return CommitFileDecodeState(record.FileGUID.GetValue(), record.Date.GetValue(), state);
}

// The file's row now has another date than the one the work began with.
bool DateMovedOn(const CT_FileInfo& worked)
{
    CT_FileInfo now;
    return DB_GetFileInfo(worked.FileGUID.GetValue(), &now) && now.FileGUID.GetValue() == worked.FileGUID.GetValue()
           && now.Date.GetValue() != worked.Date.GetValue();
}

} // namespace

CMediaTranscodeWorker::~CMediaTranscodeWorker()
{
    (void)Stop();
}

int CMediaTranscodeWorker::Start(int notify)
{
    std::vector<std::string> queue;
    if (CLiveOption* const settings = m_settings.load()) {
        std::string client;
        std::string machine;
        (void)settings->GetString("LocalClientGUID", client);
        (void)settings->GetString("MachineGUID", machine);
        // Audio first, then video.
        (void)DB_GetUndecodedFileGuids(client, machine, "0002", &queue);
        (void)DB_GetUndecodedFileGuids(client, machine, "0003", &queue);
    }
    const bool found = std::any_of(queue.begin(), queue.end(), [](const std::string& guid) {
        CT_FileInfo record;
        return DB_GetFileInfo(guid, &record) && !record.FileGUID.GetValue().empty() && IsFileShared(guid);
    });

    std::string current;
    {
        const std::lock_guard lock(m_mutex);
        current = m_currentFileGuid;
    }
    const bool currentUnshared = !current.empty() && !IsFileShared(current);

    bool notice = false;
    {
        std::unique_lock lock(m_mutex);
        m_queue = std::move(queue);
        if (currentUnshared && m_currentFileGuid == current)
            m_stopRequested = true; // the job is cancelled at its next progress query
        m_rescanRequested = true;
        // A worker that ended by itself is joined before the next one starts.
        while (!m_running.load() && m_thread.joinable()) {
            std::thread ended = std::move(m_thread);
            lock.unlock();
            ended.join();
            lock.lock();
        }
        if (m_running.load())
            return 1;
        m_running.store(true);
        m_threadDone = false;
        m_thread = std::thread([this] { Run(); });
        notice = found && notify != 0;
    }
    // Told after unlocking: the frame's handler may stop or query the worker.
    if (const std::shared_ptr<ITranscodeNotices> notices = Notices(); notices && notice)
        notices->NoticeWorkFound();
    return 1;
}

bool CMediaTranscodeWorker::Stop()
{
    std::unique_lock lock(m_mutex);
    if (!m_running.load()) {
        std::thread ended = std::move(m_thread);
        lock.unlock();
        if (ended.joinable())
            ended.join();
        return false;
    }
    m_stopRequested = true;
    m_stopping = true;
    // A server whose graph hangs never finishes the job: past the grace its
    // process is ended, and the waiting call returns the RPC error. A job
    // whose server was still starting then gets its server ended as soon as
    // it has one, or the wait below would last the whole job.
    if (!m_ended.wait_for(lock, m_stopGrace, [this] { return m_threadDone; })) {
        m_endServers = true;
        if (m_server)
            m_server->Terminate();
    }
    m_ended.wait(lock, [this] { return m_threadDone; });
    std::thread ended = std::move(m_thread);
    lock.unlock();
    ended.join();
    lock.lock();
    m_stopping = false;
    m_endServers = false;
    return true;
}

void CMediaTranscodeWorker::Run()
{
    std::unique_lock lock(m_mutex);
    while (m_rescanRequested && !m_stopping) {
        lock.unlock();
        RunPass();
        lock.lock();
    }
    m_stopRequested = false;
    m_running.store(false);
    m_threadDone = true;
    m_ended.notify_all();
}

void CMediaTranscodeWorker::RunPass()
{
    std::vector<std::string> queue;
    {
        const std::lock_guard lock(m_mutex);
        m_rescanRequested = false;
        queue = m_queue;
    }
    for (const std::string& fileGuid : queue) {
        if (Process(fileGuid) == Step::EndPass)
            break;
    }
    if (!m_changedMeanwhile.empty()) {
        const std::lock_guard lock(m_mutex);
        // A start during the pass has queued every waiting file already.
        if (!m_rescanRequested && !m_stopRequested) {
            m_queue = m_changedMeanwhile;
            m_rescanRequested = true;
        }
        m_changedMeanwhile.clear();
    }
    if (!queue.empty()) {
        if (const std::shared_ptr<ITranscodeNotices> notices = Notices())
            notices->ShowStatus(std::nullopt);
    }
}

CMediaTranscodeWorker::Step CMediaTranscodeWorker::Process(const std::string& fileGuid)
{
    const auto stopRequested = [this] {
        const std::lock_guard lock(m_mutex);
        return m_stopRequested;
    };
    CT_FileInfo record;
    if (!DB_GetFileInfo(fileGuid, &record) || record.FileGUID.GetValue().empty())
        return stopRequested() ? Step::EndPass : Step::Next;
    if (MediaExtensionLists::IsMp3FileName(record.Name.GetValue())) {
        (void)CommitDecodeState(record, kAsIs); // a row that cannot be written stays waiting for the next start
        return Step::Next;
    }
    std::string path;
    if (!IsFileShared(fileGuid) || !DB_GetFilenameFromGuid(fileGuid, path))
        return stopRequested() ? Step::EndPass : Step::Next;

    int outcome = kFailed;
    int profileIndex = -1;
    CLiveOption* const settings = m_settings.load();
    const EncoderProfile* const profile = settings ? ChooseStreamProfile(*settings, profileIndex) : nullptr;
    const std::string keyText = std::to_string(profileIndex);
    std::string key;
    MediaFileCache_MakeStreamKey(key, keyText, -1);
    std::string cached;
    if (!profile || IsMediaFile(path, 1) != 1)
        outcome = kAsIs;
    else if (MediaFileCache_FindCachedFile(fileGuid, record.Date.GetValue(), key, cached) == 1)
        outcome = kCopied;
    else
        outcome = Transcode(fileGuid, path, record.Date.GetValue(), record.ContentTypeFlag.GetValue(), *profile,
                            profileIndex);

    bool stop = false;
    {
        const std::lock_guard lock(m_mutex);
        stop = m_stopRequested;
    }
    // A cancelled job leaves the file waiting, and so does a file edited
    // while it was worked on: that one is taken again, as it is now.
    if (!stop && !CommitDecodeState(record, outcome) && DateMovedOn(record))
        m_changedMeanwhile.push_back(fileGuid);
    return stop ? Step::EndPass : Step::Next;
}

int CMediaTranscodeWorker::Transcode(const std::string& fileGuid, const std::string& path, const std::string& date,
                                     const std::string& contentType, const EncoderProfile& profile, int profileIndex)
{
    TempTarget target;
    if (target.Path().empty())
        return kFailed;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopRequested)
            return kFailed; // no server is started for a job that is already cancelled
        m_currentFileGuid = fileGuid;
        m_currentPath = path;
    }
    // Shown once the job is current: a start that follows the text (the file
    // unshared meanwhile) finds the job to cancel.
    ShowStatus(path, 0.0);
    const HRESULT hr = RunTranscoder(path, target.Path(), profile, -1, false, this, [this](IMediaTranscoder* made) {
        ComPtr<ILocalServerControl> server;
        if (SUCCEEDED(made->QueryInterface(IID_ILocalServerControl, server.OutVoid()))) {
            const std::lock_guard lock(m_mutex);
            if (m_endServers)
                server->Terminate();
            m_server = std::move(server);
        }
    });
    ComPtr<ILocalServerControl> server;
    {
        const std::lock_guard lock(m_mutex);
        m_currentFileGuid.clear();
        m_currentPath.clear();
        server = std::move(m_server);
    }
    if (FAILED(hr))
        return kFailed;
    const std::string keyText = std::to_string(profileIndex);
    const int added = contentType == "0002"
                          ? MediaFileCache_AddAudio(fileGuid, date, target.Path(), keyText, -1, false)
                          : MediaFileCache_AddVideo(fileGuid, date, target.Path(), keyText, -1, false);
    if (added != 1)
        return kFailed;
    target.Release();
    return kCopied;
}

void CMediaTranscodeWorker::ShowStatus(const std::string& path, double fraction)
{
    const std::shared_ptr<ITranscodeNotices> notices = Notices();
    if (!notices)
        return;
    fraction = std::min(fraction, 1.0);
    const std::string name = notices->DisplayFileName(std::filesystem::path(path).filename().string());
    std::string text;
    if (LoadFormatString(text, IDS_PREPARING_FOR_SHARING, name.c_str(), static_cast<int>(fraction * 100)))
        notices->ShowStatus(std::move(text));
}

void CMediaTranscodeWorker::SetNotices(std::shared_ptr<ITranscodeNotices> notices)
{
    const std::lock_guard lock(m_noticesMutex);
    m_notices = std::move(notices);
}

std::shared_ptr<ITranscodeNotices> CMediaTranscodeWorker::Notices()
{
    const std::lock_guard lock(m_noticesMutex);
    return m_notices;
}

HRESULT CMediaTranscodeWorker::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMediaTranscoderEventHandler) {
        *object = static_cast<IMediaTranscoderEventHandler*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CMediaTranscodeWorker::SetProgress(MediaTranscoderEventHandler_ProgressInfo* progress)
{
    if (!progress)
        return E_POINTER;
    std::string path;
    {
        const std::lock_guard lock(m_mutex);
        path = m_currentPath;
    }
    ShowStatus(path, progress->dComplete);
    return S_OK;
}

HRESULT CMediaTranscodeWorker::Cancel()
{
    const std::lock_guard lock(m_mutex);
    return m_stopRequested ? S_OK : S_FALSE;
}

CMediaTranscodeWorker* GetMediaTranscodeWorker()
{
    static CMediaTranscodeWorker worker;
    return &worker;
}
