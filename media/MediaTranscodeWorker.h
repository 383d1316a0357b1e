#pragma once

#include "database/media/MediaTranscodeMgr.h"
#include "media/graphs/MediaTranscoderInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/LocalServerProcess.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLiveOption;
class ITranscodeNotices;

// Makes the smaller copies of the user's shared audio and video files that
// the stream writer sends: one worker thread at a time walks the waiting
// files, transcodes each in a transcoder process of its own into the media
// cache and records the outcome as the file's DecodeState. It is the event
// handler of its jobs; its COM count never deletes it.
class CMediaTranscodeWorker final : public ITranscodeControl, public IMediaTranscoderEventHandler {
public:
    CMediaTranscodeWorker() = default;
    ~CMediaTranscodeWorker() override;
    CMediaTranscodeWorker(const CMediaTranscodeWorker&) = delete;
    CMediaTranscodeWorker& operator=(const CMediaTranscodeWorker&) = delete;

    // The user's settings (connection, slots, owner ids); null while no user
    // is signed in, when nothing is found to do.
    void SetSettings(CLiveOption* settings) { m_settings.store(settings); }
    // Where status texts and the work notice go; null drops them. Shared, so
    // that a job reporting while the application swaps them never reaches a
    // freed one.
    void SetNotices(std::shared_ptr<ITranscodeNotices> notices);
    // How long a stopped job's server may go on before its process is ended.
    void SetStopGrace(std::chrono::milliseconds grace) { m_stopGrace = grace; }

    bool Stop() override;
    int Start(int notify) override;
    bool IsRunning() const override { return m_running.load(); }

    platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
    platform::ULONG AddRef() override { return m_comCount.fetch_add(1) + 1; }
    platform::ULONG Release() override { return m_comCount.fetch_sub(1) - 1; }
    platform::HRESULT SetProgress(MediaTranscoderEventHandler_ProgressInfo* progress) override;
    platform::HRESULT Cancel() override;

private:
    enum class Step { Next, EndPass };

    void Run();
    void RunPass();
    // One waiting file: its outcome committed unless the pass was stopped.
    Step Process(const std::string& fileGuid);
    // The copy into the media cache: 2 when made, else 4.
    int Transcode(const std::string& fileGuid, const std::string& path, const std::string& date,
                  const std::string& contentType, const EncoderProfile& profile, int profileIndex);
    void ShowStatus(const std::string& path, double fraction);
    std::shared_ptr<ITranscodeNotices> Notices();

    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::atomic<bool> m_running{false};
    bool m_threadDone = false;
    bool m_stopRequested = false;
    bool m_rescanRequested = false;
    bool m_stopping = false;
    bool m_endServers = false; // a stop's grace is over
    std::thread m_thread;
    std::string m_currentPath;
    std::string m_currentFileGuid;
    std::vector<std::string> m_queue;
    // Files edited while their copy was made: the worker's thread alone
    // fills it, and runs one more pass for them.
    std::vector<std::string> m_changedMeanwhile;
    platform::ComPtr<platform::ILocalServerControl> m_server;
    std::atomic<CLiveOption*> m_settings{nullptr};
    std::mutex m_noticesMutex;
    std::shared_ptr<ITranscodeNotices> m_notices;
    std::chrono::milliseconds m_stopGrace{5000};
    std::atomic<platform::ULONG> m_comCount{1};
};

// The application's worker, registered with MediaTranscodeMgr.
CMediaTranscodeWorker* GetMediaTranscodeWorker();
