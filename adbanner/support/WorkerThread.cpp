/*
 * Runs a thread function on one or more threads that share this object's parameter map and stop
 * flag. The map has its own lock, but the function pointer and the thread list have none.
 */
#include "adbanner/support/WorkerThread.h"

#include "adbanner/support/Win32Semaphore.h"

WorkerThread::WorkerThread()
    : m_lock(std::make_unique<Win32Semaphore>())
{
    // The map itself is guarded by m_parametersLock, not by this lock.
    setParameter(m_lock.get(), "mutex");
}

WorkerThread::~WorkerThread()
{
    join();
    // Left only when the job itself deletes its worker.
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.detach();
    }
}

void WorkerThread::setParameter(void* value, const std::string& name)
{
    if (name.empty())
        return;
    const std::lock_guard lock(m_parametersLock);
    m_parameters[name] = value;
}

void* WorkerThread::getParameter(const std::string& name)
{
    const std::lock_guard lock(m_parametersLock);
    return m_parameters[name];
}

void WorkerThread::setThreadFunction(ThreadFunction function)
{
    m_function = function;
    setParameter(reinterpret_cast<void*>(function), "threadfunc");
}

void WorkerThread::start()
{
    // m_function only decides whether a thread starts; run calls what the map holds.
    if (m_function)
        m_threads.emplace_back(&WorkerThread::run, this);
}

void WorkerThread::requestStop()
{
    // Nothing here clears the flag, so a thread started later sees it set.
    m_stopRequested = true;
}

bool WorkerThread::isStopRequested() const
{
    return m_stopRequested;
}

void WorkerThread::join()
{
    for (std::thread& thread : m_threads) {
        // Joined threads stay in the list but are no longer joinable, so calling join again passes
        // over them.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    }
}

void WorkerThread::run()
{
    // Taken from the map as the thread begins, so a later setParameter of
    // "threadfunc" before start decides what runs.
    if (const auto function = reinterpret_cast<ThreadFunction>(getParameter("threadfunc")))
        function(this);
}
