#include "transfers/RemotePullPools.h"

#include "core/live/ArgListQueue.h"
#include "core/threads/Dispatcher.h"
#include "core/threads/GrowableThreadPool.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/GetRemoteThumbCmd.h"
#include "netcore/requests/ContactHelpers.h"
#include "transfers/RemoteImagePullCmd.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A pool left without work this long goes when work is next queued.
constexpr std::chrono::milliseconds kIdlePoolLife{30000};

// The member a pull asks: whoever of the contacts is online on the machine
// that holds the first item's file (they all have one owner), else the owner.
std::string PullMember(const std::string& ownerGuid, const IRemotePullIssuer::Pull& pull)
{
    const CT_FileInfo* const record = pull.items.front() ? pull.items.front()->GetFileRecord() : nullptr;
    return record ? ResolveFileOwnerClient(ownerGuid, record->OwnerMachineGUID.GetValue()) : ownerGuid;
}

} // namespace

CRemotePullPools::CRemotePullPools(CTransferManager& transfers, ITransferHost& host, Clock& clock)
    : m_transfers(transfers), m_host(host), m_clock(clock)
{
}

CRemotePullPools::~CRemotePullPools()
{
    Stop();
}

void CRemotePullPools::Start()
{
    const std::lock_guard lock(m_lock);
    m_running = true;
}

void CRemotePullPools::Stop()
{
    std::map<std::string, MemberPool> pools;
    {
        const std::lock_guard lock(m_lock);
        m_running = false;
        for (ArgListQueue* const queue : m_pulling)
            queue->PostEmpty(CRemoteImagePullCmd::kStopMessage);
        pools.swap(m_pools);
        m_pending.clear(); // the queued pulls are dropped, the running ones end
    }
    // Each waits for its running pulls, which return at once now, and drops
    // the queued ones.
    for (auto& [member, entry] : pools)
        (void)entry.pool->Shutdown();
}

void CRemotePullPools::RequestRemoteThumbs(Batch batch)
{
    Dispatcher* const lookup = batch.lookup;
    if (!lookup)
        return;
    // One refused is freed: the items stay pending until the view asks again.
    (void)lookup->PostHead(std::make_unique<CGetRemoteThumbCmd>(std::move(batch), *this));
}

bool CRemotePullPools::IssueRemotePull(const std::string& ownerGuid, Pull pull)
{
    if (ownerGuid.empty() || pull.items.empty())
        return false;
    const std::string member = PullMember(ownerGuid, pull);
    std::vector<std::unique_ptr<CGrowableThreadPool>> retired;
    bool queued = false;
    {
        const std::lock_guard lock(m_lock);
        if (!m_running)
            return false;
        const Clock::TimePoint now = m_clock.Now();
        auto found = m_pools.find(member);
        if (found == m_pools.end()) {
            auto pool = std::make_unique<CGrowableThreadPool>();
            if (!pool->Create(1, 2, nullptr, member.c_str()))
                return false;
            found = m_pools.emplace(member, MemberPool{std::move(pool), now}).first;
        }
        found->second.lastUse = now;
        const std::vector<CLiveImageDescriptor> asked = pull.descriptors;
        auto* const command = new CRemoteImagePullCmd(*this, member, std::move(pull));
        queued = found->second.pool->QueueWorkItem(command, 0);
        if (queued)
            m_pending.insert(m_pending.end(), asked.begin(), asked.end()); // the pull waits for this lock to end
        else
            (void)command->Stop(); // frees it
        for (auto entry = m_pools.begin(); entry != m_pools.end();) {
            if (entry->second.pool->GetBusyCount() == 0 && now - entry->second.lastUse > kIdlePoolLife) {
                retired.push_back(std::move(entry->second.pool));
                entry = m_pools.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    // Retired pools run nothing: their ends wait only for idle threads.
    for (const std::unique_ptr<CGrowableThreadPool>& pool : retired)
        (void)pool->Shutdown();
    return queued;
}

bool CRemotePullPools::IsPullPending(const CLiveImageDescriptor& descriptor) const
{
    const std::lock_guard lock(m_lock);
    return std::find(m_pending.begin(), m_pending.end(), descriptor) != m_pending.end();
}

void CRemotePullPools::ForgetPending(const std::vector<CLiveImageDescriptor>& descriptors)
{
    const std::lock_guard lock(m_lock);
    for (const CLiveImageDescriptor& descriptor : descriptors)
        if (const auto found = std::find(m_pending.begin(), m_pending.end(), descriptor); found != m_pending.end())
            m_pending.erase(found);
}

std::size_t CRemotePullPools::GetPoolCount() const
{
    const std::lock_guard lock(m_lock);
    return m_pools.size();
}

bool CRemotePullPools::BeginPull(ArgListQueue& queue)
{
    const std::lock_guard lock(m_lock);
    if (!m_running)
        return false;
    m_pulling.insert(&queue);
    return true;
}

void CRemotePullPools::EndPull(ArgListQueue& queue)
{
    const std::lock_guard lock(m_lock);
    m_pulling.erase(&queue);
}
