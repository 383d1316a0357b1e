#include "core/runtime/HeapReturner.h"

#include "core/threads/PPL_Thread.h"

#include <malloc.h>

namespace {

// Blocks from this size up are mapped on their own and unmapped when freed;
// smaller ones (picture rows, packets, thumbnails) are reused from the arenas.
constexpr int kMapThreshold = 4 << 20;
// A free arena top larger than this goes back to the system when freed.
constexpr int kTrimThreshold = 2 << 20;

} // namespace

CHeapReturner::CHeapReturner(Clock& clock, Clock::Duration period) : m_clock(clock), m_period(period)
{
    // Setting either threshold also stops the allocator from raising them.
    (void)mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    (void)mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    m_thread = std::thread([this] { Main(); });
}

CHeapReturner::~CHeapReturner()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CHeapReturner::ReturnFreePages()
{
    (void)malloc_trim(0);
}

void CHeapReturner::Main()
{
    PPL_SetThreadName("HeapReturner");
    std::unique_lock lock(m_mutex);
    while (!m_clock.WaitFor(m_wake, lock, m_period, [this] { return m_quit; })) {
        lock.unlock();
        ReturnFreePages();
        lock.lock();
    }
}
