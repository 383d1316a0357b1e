#pragma once

#include "ui/account/Avatars.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class CLiveOption;

// The avatar downloads a session's avatar lists start, each on a thread of
// its own. They are owned here so that the session can end them: Stop asks
// every running fetch to give up and waits for all, before the settings and
// the databases they write to are closed. Any thread may start one.
class CAvatarDownloads {
public:
    CAvatarDownloads() = default;
    ~CAvatarDownloads();
    CAvatarDownloads(const CAvatarDownloads&) = delete;
    CAvatarDownloads& operator=(const CAvatarDownloads&) = delete;

    // The settings must outlive the download, which Stop ensures.
    void Start(CLiveOption& settings, AvatarDownload job);
    // Ends the running downloads and waits for them; later starts run again.
    void Stop();

private:
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stopping{false};
};
