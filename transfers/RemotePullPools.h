#pragma once

#include "core/threads/Clock.h"
#include "imaging/thumbnails/RemotePullIssuer.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ArgListQueue;
class CGrowableThreadPool;
class CTransferManager;
class ITransferHost;

// The pulls of other members' pictures for the views: a view's batch is
// looked up on its lookup thread (CGetRemoteThumbCmd) and what is missing
// is pulled from each owner on a small pool of that member's own (at most
// two pulls at once), so that a slow member holds up only its own pulls.
// The member asked is the first contact online on the machine that holds
// the files, else the owner. A pool left without work for more than 30 s
// goes when work is next queued. Made current for the session's views
// while pulls run (Start to Stop).
class CRemotePullPools : public IRemoteThumbRequester, public IRemotePullIssuer {
public:
    // Waits for a member's answer run on `clock`.
    CRemotePullPools(CTransferManager& transfers, ITransferHost& host, Clock& clock = Clock::Real());
    ~CRemotePullPools() override;
    CRemotePullPools(const CRemotePullPools&) = delete;
    CRemotePullPools& operator=(const CRemotePullPools&) = delete;

    // How long a pull waits for its member's next answer.
    static constexpr std::chrono::milliseconds kAnswerTimeout{30000};

    // Takes pulls from now on.
    void Start();
    // Ends the running pulls at once (their downloads cancelled), drops the
    // queued ones and the pools; pulls issued later are refused.
    void Stop();

    void RequestRemoteThumbs(Batch batch) override;
    bool IssueRemotePull(const std::string& ownerGuid, Pull pull) override;
    bool IsPullPending(const CLiveImageDescriptor& descriptor) const override;

    // Members with a pool at present.
    std::size_t GetPoolCount() const;

private:
    friend class CRemoteImagePullCmd;

    struct MemberPool {
        std::unique_ptr<CGrowableThreadPool> pool;
        Clock::TimePoint lastUse;
    };

    // A running pull's queue, told to stop with the pools; false (the pull
    // returns at once) once stopped.
    bool BeginPull(ArgListQueue& queue);
    void EndPull(ArgListQueue& queue);
    // A pull has ended (run or not): its items may be asked for again.
    void ForgetPending(const std::vector<CLiveImageDescriptor>& descriptors);

    CTransferManager& m_transfers;
    ITransferHost& m_host;
    Clock& m_clock;
    mutable std::mutex m_lock;
    bool m_running = false;
    std::map<std::string, MemberPool> m_pools;
    std::set<ArgListQueue*> m_pulling;
    // One entry per item of each pull queued or running.
    std::vector<CLiveImageDescriptor> m_pending;
};
