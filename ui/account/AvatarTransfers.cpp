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
    const std::lock_guard<std::mutex> lock(m_lock);
    m_threads.emplace_back([this, &settings, job = std::move(job)] {
        StopFlag stop(m_stopping);
        (void)DownloadAvatar(settings, job, &stop);
    });
}

void CAvatarTransfers::Upload(CLiveOption& settings, std::function<void(bool uploaded)> done)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_threads.emplace_back([&settings, done = std::move(done)] {
        SyncServerExchange exchange;
        const bool uploaded = UploadOwnAvatar(settings, exchange);
        if (done)
            done(uploaded);
    });
}

void CAvatarTransfers::Stop()
{
    std::vector<std::thread> running;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        running = std::move(m_threads);
        m_threads.clear();
        m_stopping = true;
    }
    for (std::thread& thread : running)
        thread.join();
    m_stopping = false;
}
