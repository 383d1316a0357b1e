#include "core/threads/PPL_ThreadPool.h"

#include "core/threads/PPL_Lock.h"
#include "core/threads/PPL_Semaphore.h"
#include "core/threads/PPL_Thread.h"
#include "core/threads/ThreadWorkItem.h"

#include <memory>
#include <vector>

PPL_ThreadPool::PPL_ThreadPool(int minThreads, int maxThreads, const char* name, Clock& clock)
    : m_lock(PPL_CreateLock()), m_work(PPL_CreateSemaphore(0)), m_maxThreads(maxThreads),
      m_minThreads(minThreads), m_name(name ? name : ""), m_clock(clock)
{
    PPL_AutoLock guard(m_lock.get());
    for (int i = 0; i < m_minThreads; ++i)
        (void)StartThreadLocked(); // one that fails to start now is started by a later Submit
}

PPL_ThreadPool::~PPL_ThreadPool()
{
    (void)Shutdown(); // false only when the owner shut the pool down already
    for (ThreadWorkItem* item : m_queue)
        delete item;
}

bool PPL_ThreadPool::StartThreadLocked()
{
    PPL_Thread* thread = PPL_CreateThread(&WorkerMain, this, m_name.empty() ? nullptr : m_name.c_str());
    if (!thread)
        return false;
    m_threads.insert(thread);
    return true;
}

std::unique_ptr<ThreadWorkItem> PPL_ThreadPool::Submit(std::unique_ptr<ThreadWorkItem> item)
{
    {
        PPL_AutoLock guard(m_lock.get());
        if (m_stopping || !item)
            return item;
        const auto threads = static_cast<std::size_t>(m_threads.size());
        const std::size_t load = m_queue.size() + 1 + static_cast<std::size_t>(m_busy);
        if (threads < load && threads < static_cast<std::size_t>(m_maxThreads) && !StartThreadLocked()
            && threads == 0)
            return item; // nobody would ever run it
        m_queue.push_back(item.release());
    }
    // Posted after the lock is released, so that the woken thread does not
    // find the pool still locked and sleep again at once. A thread finishing
    // meanwhile may already have taken the item; its post then only wakes a
    // thread that finds nothing, as a post left over always may.
    (void)m_work->Post();
    return nullptr;
}

ThreadWorkItem* PPL_ThreadPool::PopWork()
{
    PPL_AutoLock guard(m_lock.get());
    if (m_stopping || m_queue.empty())
        return nullptr;
    ThreadWorkItem* item = m_queue.front();
    m_queue.pop_front();
    ++m_busy;
    return item;
}

bool PPL_ThreadPool::RetireThread(PPL_Thread* self)
{
    PPL_AutoLock guard(m_lock.get());
    const auto threads = m_threads.size();
    // A shutdown joins the threads of the set: none may leave it meanwhile.
    if (m_stopping || threads <= static_cast<std::size_t>(m_minThreads)
        || m_queue.size() + static_cast<std::size_t>(m_busy) >= threads)
        return false;
    m_threads.erase(self);
    delete self; // the thread itself goes on to return
    // Hand the wake-up on to another worker. Done under the lock: once this
    // thread is out of the set no shutdown waits for it, so it must not touch
    // the pool after releasing the lock.
    m_work->Post();
    return true;
}

void PPL_ThreadPool::WorkerMain(PPL_Thread* self, void* arg)
{
    auto* const pool = static_cast<PPL_ThreadPool*>(arg);
    for (;;) {
        Clock::TimePoint idleSince;
        {
            PPL_AutoLock guard(pool->m_lock.get());
            ++pool->m_idle;
            idleSince = pool->m_clock.Now();
        }
        pool->m_work->Wait();
        bool stopping;
        Clock::Duration waited;
        std::chrono::milliseconds threshold;
        {
            PPL_AutoLock guard(pool->m_lock.get());
            --pool->m_idle;
            waited = pool->m_clock.Now() - idleSince;
            stopping = pool->m_stopping;
            threshold = pool->m_idleThreshold;
        }
        if (stopping)
            return;
        if (waited > threshold && pool->RetireThread(self))
            return;
        ThreadWorkItem* item = pool->PopWork();
        while (item) {
            item->Run();
            delete item;
            item = pool->FinishAndTakeNext();
        }
    }
}

ThreadWorkItem* PPL_ThreadPool::FinishAndTakeNext()
{
    // A thread that has just finished takes what is queued before it sleeps:
    // a caller that queues its next item as soon as the last one answered
    // finds this thread awake, instead of waiting until a sleeping one is
    // scheduled. It takes back a post too, when one is still unclaimed, so
    // that no second thread is woken for the item it took; a post already
    // claimed (or made only after this) wakes a thread that finds nothing to
    // do and waits again.
    PPL_AutoLock guard(m_lock.get());
    if (!m_stopping && !m_queue.empty()) {
        ThreadWorkItem* item = m_queue.front();
        m_queue.pop_front();
        (void)m_work->TryWait();
        return item;
    }
    --m_busy;
    return nullptr;
}

void PPL_ThreadPool::StopTaking()
{
    PPL_AutoLock guard(m_lock.get());
    if (m_stopping)
        return;
    m_stopping = true;
    for (std::size_t i = 0; i < m_threads.size(); ++i)
        m_work->Post();
}

bool PPL_ThreadPool::Shutdown()
{
    m_lock->Lock();
    if (m_joining) {
        m_lock->Unlock();
        return false;
    }
    m_joining = true;
    if (!m_stopping) {
        m_stopping = true;
        for (std::size_t i = 0; i < m_threads.size(); ++i)
            m_work->Post();
    }
    const std::vector<PPL_Thread*> threads(m_threads.begin(), m_threads.end());
    for (PPL_Thread* thread : threads) {
        m_lock->Unlock();
        thread->Join();
        m_lock->Lock();
        delete thread;
    }
    m_threads.clear();
    m_stopping = false;
    m_joining = false;
    m_lock->Unlock();
    return true;
}

void PPL_ThreadPool::SetIdleThreshold(std::chrono::milliseconds threshold)
{
    PPL_AutoLock guard(m_lock.get());
    m_idleThreshold = threshold;
}

int PPL_ThreadPool::GetThreadCount() const
{
    PPL_AutoLock guard(m_lock.get());
    return static_cast<int>(m_threads.size());
}

int PPL_ThreadPool::GetIdleThreadCount() const
{
    PPL_AutoLock guard(m_lock.get());
    return m_idle;
}
