#pragma once

#include "ui/account/Avatars.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class CLiveOption;

// The avatar transfers of a session, each on a thread of its own: the
// downloads its avatar lists start and the upload of the own avatar that
// the profile dialog starts. They are owned here so that the session can end
// them: Stop asks every running download to give up and waits for all,
// uploads included, before the settings and the databases they use are
// closed. Any thread may start one.
class CAvatarTransfers {
public:
    CAvatarTransfers() = default;
    ~CAvatarTransfers();
    CAvatarTransfers(const CAvatarTransfers&) = delete;
    CAvatarTransfers& operator=(const CAvatarTransfers&) = delete;

    // The settings must outlive the transfer, which Stop ensures.
    void Download(CLiveOption& settings, AvatarDownload job);
    // Uploads the own avatar through the application's server exchange and
    // tells `done` on the upload's thread whether it went through.
    void Upload(CLiveOption& settings, std::function<void(bool uploaded)> done);
    // Ends the running downloads, waits for them and the uploads; later
    // starts run again.
    void Stop();

private:
    struct Transfer {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };

    // Runs `work` on a new thread, first letting go of the threads that have
    // finished: a session lasts long and each avatar list may start one.
    void Start(std::function<void()> work);

    std::mutex m_lock;
    std::list<Transfer> m_threads;
    std::atomic<bool> m_stopping{false};
};
