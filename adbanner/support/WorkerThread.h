#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Win32Semaphore;

// Runs one background job on a thread of its own and hands it its inputs as
// named parameters: the starter stores pointers under names, starts the
// thread, and the thread function, given the WorkerThread itself, reads them
// back. The object owns the map, not what the pointers point at.
class WorkerThread {
public:
    using ThreadFunction = void (*)(WorkerThread* worker);

    // The lock is stored as the parameter "mutex".
    WorkerThread();
    // Waits for the threads it started (see join).
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // An empty name is ignored; a name set twice keeps the second value.
    void setParameter(void* value, const std::string& name);
    // The value stored under the name; a name never set is added with null.
    void* getParameter(const std::string& name);
    // Also stored as the parameter "threadfunc", which the thread calls.
    void setThreadFunction(ThreadFunction function);
    // Starts a thread that calls the parameter "threadfunc" with this object;
    // nothing without a thread function. A second start starts a second thread.
    void start();
    // Asks the job to stop; it polls isStopRequested and ends early.
    void requestStop();
    bool isStopRequested() const;
    // Waits until every thread this object started has ended (a call from
    // one of those threads does not wait for itself).
    void join();

private:
    void run();

    std::mutex m_parametersLock; // the job reads parameters while its owner may still look
    std::map<std::string, void*> m_parameters;
    std::unique_ptr<Win32Semaphore> m_lock;
    ThreadFunction m_function = nullptr;
    std::atomic<bool> m_stopRequested{false};
    std::vector<std::thread> m_threads;
};
