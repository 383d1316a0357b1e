#include "core/threads/GrowableThreadPool.h"

#include "core/threads/PPL_Thread.h"

#include <memory>

CGrowableThreadPool::~CGrowableThreadPool()
{
    (void)Shutdown(); // false only when the owner shut the pool down already
}

bool CGrowableThreadPool::Create(int initialThreads, int maxThreads, const std::uintptr_t* params,
                                 const char* name)
{
    const std::lock_guard lock(m_mutex);
    if (m_created)
        return false;
    m_created = true;
    m_maxThreads = maxThreads < 0 ? 0 : maxThreads;
    m_initialThreads = initialThreads < 0 ? 0 : (initialThreads > m_maxThreads ? m_maxThreads : initialThreads);
    if (name)
        m_name = name;
    m_busy = 0;
    for (int i = 0; i < m_initialThreads; ++i)
        StartThreadLocked(params ? params[i] : 0);
    return true;
}

void CGrowableThreadPool::StartThreadLocked(std::uintptr_t param)
{
    auto worker = std::make_unique<Worker>(Worker{this, param});
    // The PPL thread runs the body inside the COM apartment hook.
    PPL_Thread* thread = PPL_CreateThread(&WorkerMain, worker.get(), m_name.c_str());
    if (!thread)
        return;
    worker.release(); // the worker frees its start record
    m_threads.push_back(thread);
    ++m_startedThreads;
}

bool CGrowableThreadPool::QueueWorkItem(ThreadableBase* unit, std::uintptr_t param)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_created || m_closed)
            return false;
        if (!m_stopping && m_startedThreads >= m_initialThreads && m_startedThreads < m_maxThreads)
            StartThreadLocked(param);
        m_work.push_back(unit);
        ++m_workCount;
        m_wake.notify_one();
    }
    return true;
}

bool CGrowableThreadPool::WaitForWork()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping || m_workCount > 0; });
    if (m_stopping)
        return false;
    --m_workCount;
    return true;
}

ThreadableBase* CGrowableThreadPool::PopWork()
{
    const std::lock_guard lock(m_mutex);
    if (m_work.empty())
        return nullptr;
    ThreadableBase* unit = m_work.front();
    m_work.pop_front();
    return unit;
}

void CGrowableThreadPool::WorkerMain(PPL_Thread*, void* arg)
{
    const std::unique_ptr<Worker> worker(static_cast<Worker*>(arg));
    CGrowableThreadPool* const pool = worker->pool;
    while (pool->WaitForWork()) {
        ThreadableBase* unit = pool->PopWork();
        if (!unit)
            continue;
        {
            const std::lock_guard lock(pool->m_mutex);
            ++pool->m_busy;
        }
        unit->Run(worker->param);
        const std::lock_guard lock(pool->m_mutex);
        --pool->m_busy;
    }
}

bool CGrowableThreadPool::Shutdown()
{
    std::vector<PPL_Thread*> threads;
    {
        std::unique_lock lock(m_mutex);
        if (m_shuttingDown || m_shutDown) {
            // The owner may delete the pool once Shutdown returns, so a second
            // caller must not return while the first still joins workers.
            m_shutdownDone.wait(lock, [this] { return m_shutDown; });
            return false;
        }
        m_shuttingDown = true;
        m_stopping = true;
        threads.swap(m_threads);
        m_wake.notify_all();
    }

    for (PPL_Thread* thread : threads) {
        thread->Join();
        delete thread;
    }

    // Units queued from here on are refused, so none is left unstopped.
    std::deque<ThreadableBase*> leftover;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        leftover.swap(m_work);
        m_workCount = 0;
    }
    for (ThreadableBase* unit : leftover)
        unit->Stop();

    // Notified under the mutex: a second caller may delete the pool as soon as
    // it has returned.
    const std::lock_guard lock(m_mutex);
    m_shutDown = true;
    m_shuttingDown = false;
    m_shutdownDone.notify_all();
    return true;
}

int CGrowableThreadPool::GetBusyCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_busy;
}

int CGrowableThreadPool::GetThreadCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_startedThreads;
}

bool CGrowableThreadPool::IsStopping() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopping;
}
