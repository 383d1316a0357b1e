/*
 * Queues hosted uploads on a single worker and keeps a status for each key. StartUpload enters a
 * job in the active map and submits its work item; the item reports back through UpdateJobProgress
 * and FinishJob, and cancelling simply moves the entry to the finished map, which IsJobActive then
 * reveals. m_lock guards both maps, the host and the art, while m_workersLock guards the worker
 * pool. Where both are held, m_workersLock is taken first.
 */
#include "transfers/hosted/HostedUploadThreadPool.h"

#include "core/text/Guid.h"
#include "core/threads/PPL_ThreadPool.h"
#include "transfers/hosted/HostedUploadWorkItem.h"

#include <utility>

namespace {

std::unique_ptr<PPL_ThreadPool> MakeWorkers()
{
    // One thread at the most: jobs run strictly in the order queued.
    return std::make_unique<PPL_ThreadPool>(0, 1, "HostedUploadThreadPool");
}

} // namespace

HostedUploadThreadPool::HostedUploadThreadPool() : m_workers(MakeWorkers()) {}

HostedUploadThreadPool::~HostedUploadThreadPool()
{
    Stop();
}

HostedUploadThreadPool& HostedUploadThreadPool::GetInstance()
{
    static HostedUploadThreadPool pool;
    return pool;
}

// Work items receive the host and art when they are created, so a change reaches only uploads
// started afterwards.
void HostedUploadThreadPool::SetHost(IHostedUploadHost* host, BitmapResourceLoader art)
{
    const std::lock_guard lock(m_lock);
    m_host = host;
    m_art = std::move(art);
}

void HostedUploadThreadPool::Stop()
{
    const std::lock_guard workersLock(m_workersLock);
    {
        const std::lock_guard lock(m_lock);
        // The jobs leave the active map before the wait below, so the running one can notice its
        // cancellation. The inner block then frees m_lock, which that job needs for its last
        // reports.
        while (!m_active.empty())
            FinishJobLocked(m_active.begin()->first);
    }
    m_workers->StopTaking();
    (void)m_workers->Shutdown();
    // Deleting the pool deletes the queued items, which mark their batches.
    m_workers = MakeWorkers();
}

std::string HostedUploadThreadPool::StartUpload(std::vector<std::string> fileGuids, HostedUploadRequest request)
{
    const std::string key = CGuid();
    std::unique_ptr<HostedUploadWorkItem> item;
    {
        const std::lock_guard lock(m_lock);
        // Entered before the submit, so the worker finds the key active as soon as it starts. The
        // album name has to be read here, because the next statement moves the request away.
        m_active[key] = HostedUploadJobStatus{.name = request.albumName};
        item = std::make_unique<HostedUploadWorkItem>(*this, key, std::move(fileGuids), std::move(request), m_host,
                                                      m_art);
    }
    const std::lock_guard workersLock(m_workersLock);
    // A refused item is deleted here and ends as never run.
    (void)m_workers->Submit(std::move(item));
    return key;
}

bool HostedUploadThreadPool::GetActiveJob(const std::string& key, HostedUploadJobStatus& status) const
{
    return CopyJob(m_active, key, status);
}

bool HostedUploadThreadPool::GetFinishedJob(const std::string& key, HostedUploadJobStatus& status) const
{
    return CopyJob(m_finished, key, status);
}

// The callers pass a map by reference without touching its contents; the lock is taken here before
// the first read. An unknown key leaves status unchanged.
bool HostedUploadThreadPool::CopyJob(const JobMap& jobs, const std::string& key, HostedUploadJobStatus& status) const
{
    const std::lock_guard lock(m_lock);
    const auto job = jobs.find(key);
    if (job == jobs.end())
        return false;
    status = job->second;
    return true;
}

void HostedUploadThreadPool::ListActiveJobs(std::set<std::string>& keys) const
{
    const std::lock_guard lock(m_lock);
    for (const auto& job : m_active)
        keys.insert(job.first);
}

void HostedUploadThreadPool::ListFinishedJobs(std::set<std::string>& keys) const
{
    const std::lock_guard lock(m_lock);
    for (const auto& job : m_finished)
        keys.insert(job.first);
}

void HostedUploadThreadPool::ClearFinishedJobs()
{
    const std::lock_guard lock(m_lock);
    m_finished.clear();
}

void HostedUploadThreadPool::CancelJob(const std::string& key)
{
    const std::lock_guard lock(m_lock);
    // Only the first 32 characters count as the key, so a longer string with something appended
    // still finds its job. A shorter one is used whole.
    FinishJobLocked(key.substr(0, 32));
}

void HostedUploadThreadPool::UpdateJobProgress(const std::string& key, int state, int index, int count, double rate)
{
    const std::lock_guard lock(m_lock);
    auto job = m_active.find(key);
    if (job == m_active.end()) {
        // A cancelled job is already in the finished map while its session winds down, so its
        // later states, such as 9, are recorded there. After ClearFinishedJobs such a report is
        // dropped and does not bring the entry back.
        job = m_finished.find(key);
        if (job == m_finished.end())
            return;
    }
    job->second.state = state;
    job->second.index = index;
    job->second.count = count;
    job->second.rate = rate;
}

void HostedUploadThreadPool::FinishJob(const std::string& key)
{
    const std::lock_guard lock(m_lock);
    FinishJobLocked(key);
}

// The caller must hold m_lock, which is not recursive. Finishing a job twice is harmless: after a
// cancellation the job's own FinishJob finds nothing active and returns.
void HostedUploadThreadPool::FinishJobLocked(const std::string& key)
{
    const auto job = m_active.find(key);
    if (job == m_active.end())
        return;
    m_finished[job->first] = job->second;
    // Stop passes a key that lives inside this very entry, so key must not be read after the
    // erase.
    m_active.erase(job);
}

// Also false for keys that were never known or were cleared, so a job reads any absence as its
// end.
bool HostedUploadThreadPool::IsJobActive(const std::string& key) const
{
    const std::lock_guard lock(m_lock);
    return m_active.contains(key);
}
