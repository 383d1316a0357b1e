#pragma once

#include <atomic>
#include <mutex>

// The transcode worker as seen from the database side. The media engine,
// which owns the worker, registers its control here; until it does there
// is no worker to stop or start.
class ITranscodeControl {
public:
    virtual ~ITranscodeControl() = default;
    // Asks a running worker to stop and waits until it has; whether one ran.
    virtual bool Stop() = 0;
    // Starts the worker when work is queued and it is not running; with
    // notify 0 the main window is not told.
    virtual int Start(int notify) = 0;
    // The worker thread exists; never waits.
    virtual bool IsRunning() const = 0;
};

// The process-wide transcode manager: stops the transcoder while the
// databases are maintained and starts it again afterwards.
class MediaTranscodeMgr {
public:
    static MediaTranscodeMgr* GetInstance();

    // The media engine's control; null unregisters it.
    void SetControl(ITranscodeControl* control);
    // Whether a worker was running (and has stopped now).
    bool StopTranscoding();
    int StartTranscoding(int notify);
    // After every file was set waiting again: a fresh start, unannounced.
    int RestartTranscoding();
    // Read by the main window while a stop may be waiting: takes no lock.
    bool IsTranscoding() const;

private:
    std::mutex m_mutex;
    std::atomic<ITranscodeControl*> m_control{nullptr};
};
