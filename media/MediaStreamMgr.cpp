#include "media/MediaStreamMgr.h"

#include "core/text/Guid.h"
#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Thread.h"

#include <utility>

CMediaStreamMgr::CMediaStreamMgr() = default;

CMediaStreamMgr::~CMediaStreamMgr()
{
    std::vector<Worker> workers;
    {
        const std::lock_guard lock(m_mutex);
        workers = std::move(m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}

void CMediaStreamMgr::SetWriter(Writer writer)
{
    const std::lock_guard lock(m_mutex);
    m_writer = std::move(writer);
}

bool CMediaStreamMgr::HasStreamToPeer(const std::string& peerId) const
{
    const std::lock_guard lock(m_mutex);
    for (const auto& [key, entry] : m_active) {
        if (entry.peer == peerId)
            return true;
    }
    return false;
}

bool CMediaStreamMgr::StartMediaWriter(const std::string& fileGuid, const std::string& peerId,
                                       RefPtr<IRefCounted> stream)
{
    const std::lock_guard lock(m_mutex);
    ReapWorkers();
    const std::string key = CreateGuidString();
    m_active[key] = StreamEntry{peerId, fileGuid, stream};
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_workers.push_back(Worker{std::thread([this, key, fileGuid, stream, writer = m_writer, done] {
                                   PPL_SetThreadName("MediaWriterThreadProc");
                                   if (writer)
                                       writer(fileGuid, stream.get());
                                   {
                                       const std::lock_guard ended(m_mutex);
                                       m_active.erase(key);
                                   }
                                   done->store(true);
                               }),
                               done});
    return true;
}

bool CMediaStreamMgr::HasFreeSlot() const
{
    return Option("ActiveSlots") < Option("TotalSlots");
}

std::uint32_t CMediaStreamMgr::GetTotalSlots() const
{
    return Option("TotalSlots");
}

std::uint32_t CMediaStreamMgr::Option(const char* name) const
{
    std::uint32_t value = 0;
    if (CLiveOption* settings = m_settings.load())
        (void)settings->GetDWORD(name, value); // unset: no slots
    return value;
}

void CMediaStreamMgr::ReapWorkers()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

CMediaStreamMgr* GetMediaStreamMgr()
{
    static CMediaStreamMgr manager;
    return &manager;
}
