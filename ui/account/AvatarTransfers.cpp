/*
 * Runs each avatar download and upload on its own thread and keeps the threads in one list under
 * m_lock. Start joins the finished ones before adding another; Stop takes the whole list out and
 * joins it. A download learns of the stop through m_stopping, which StopFlag passes to the fetch,
 * while an upload is given no such flag and runs to its end.
 */
#include "ui/account/AvatarTransfers.h"

#include "netcore/directory/VNCDataInterfaces.h"
#include "netcore/requests/SyncServerExchange.h"

#include <utility>

namespace {

// Lets a fetch give up as soon as the downloads are stopped.
class StopFlag : public IDownloadProgressCallback {
public:
    explicit StopFlag(const std::atomic<bool>& stopping) : m_stopping(stopping) {}
    void OnProgress(int /*done*/, int /*total*/) override {}
    bool IsCancelled() override { return m_stopping.load(); }

private:
    const std::atomic<bool>& m_stopping;
};

} // namespace

CAvatarTransfers::~CAvatarTransfers()
{
    Stop();
}

void CAvatarTransfers::Download(CLiveOption& settings, AvatarDownload job)
{
    Start([this, &settings, job = std::move(job)] {
        StopFlag stop(m_stopping);
        (void)DownloadAvatar(settings, job, &stop);
    });
}

void CAvatarTransfers::Upload(CLiveOption& settings, std::function<void(bool uploaded)> done)
{
    Start([&settings, done = std::move(done)] {
        SyncServerExchange exchange;
        const bool uploaded = UploadOwnAvatar(settings, exchange);
        if (done)
            done(uploaded);
    });
}

void CAvatarTransfers::Start(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // A finished thread keeps its stack until it is joined.
    std::erase_if(m_threads, [](Transfer& transfer) {
        // The flag is set once the work has returned, so the join under the lock waits only for
        // the thread's last steps.
        if (!transfer.finished->load())
            return false;
        transfer.thread.join();
        return true;
    });
    Transfer& transfer = m_threads.emplace_back();
    transfer.thread = std::thread([work = std::move(work), finished = transfer.finished] {
        work();
        *finished = true;
    });
}

void CAvatarTransfers::Stop()
{
    std::list<Transfer> running;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        running = std::move(m_threads);
        m_threads.clear();
        m_stopping = true;
    }
    // Joined without the lock, so a Start on another thread is not held up meanwhile.
    for (Transfer& transfer : running)
        transfer.thread.join();
    // Cleared only after the joins, or a download still running could miss the stop.
    m_stopping = false;
}
