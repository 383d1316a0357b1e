#pragma once

#include "core/text/GuidKeyLess.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "transfers/hosted/HostedUploadJobStatus.h"
#include "transfers/hosted/HostedUploadRequest.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class IHostedUploadHost;
class PPL_ThreadPool;

// The member's hosted uploads: each gets a key and runs on one background
// worker, strictly one after another in the order started. Keeps the last
// state of every job, active until it ends or is cancelled, then finished.
class HostedUploadThreadPool {
public:
    HostedUploadThreadPool();
    // Stops, when the owner did not.
    ~HostedUploadThreadPool();
    HostedUploadThreadPool(const HostedUploadThreadPool&) = delete;
    HostedUploadThreadPool& operator=(const HostedUploadThreadPool&) = delete;

    static HostedUploadThreadPool& GetInstance();

    // What the sessions need of the application; jobs started before run
    // without it.
    void SetHost(IHostedUploadHost* host, BitmapResourceLoader art);
    // Cancels every job, waits for the running one to end (its server
    // session told, its batch marked cancelled) and marks the queued ones'
    // batches cancelled. Afterwards no worker runs; later jobs queue again.
    void Stop();

    // Queues the upload; returns its key.
    std::string StartUpload(std::vector<std::string> fileGuids, HostedUploadRequest request);
    bool GetActiveJob(const std::string& key, HostedUploadJobStatus& status) const;
    bool GetFinishedJob(const std::string& key, HostedUploadJobStatus& status) const;
    // Add the keys to the caller's set.
    void ListActiveJobs(std::set<std::string>& keys) const;
    void ListFinishedJobs(std::set<std::string>& keys) const;
    void ClearFinishedJobs();
    // The member's cancellation: the job is finished at once, and its
    // session stops at its next look.
    void CancelJob(const std::string& key);

    // For the jobs themselves.
    void UpdateJobProgress(const std::string& key, int state, int index, int count, double rate);
    void FinishJob(const std::string& key);
    bool IsJobActive(const std::string& key) const;

private:
    using JobMap = std::map<std::string, HostedUploadJobStatus, GuidKeyLess>;

    bool CopyJob(const JobMap& jobs, const std::string& key, HostedUploadJobStatus& status) const;
    void FinishJobLocked(const std::string& key);

    mutable std::mutex m_lock;
    JobMap m_active;
    JobMap m_finished;
    IHostedUploadHost* m_host = nullptr;
    BitmapResourceLoader m_art;
    // Held apart from the maps' lock: a stop waits for the worker, which
    // takes that lock to report.
    std::mutex m_workersLock;
    std::unique_ptr<PPL_ThreadPool> m_workers;
};
