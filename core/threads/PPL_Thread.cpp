#include "core/threads/PPL_Thread.h"

#include "platform/ComApartment.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <semaphore>

namespace {

class PPL_Win32Thread final : public PPL_Thread {
public:
    explicit PPL_Win32Thread(const char* name) : m_name(name ? name : "") {}

    ~PPL_Win32Thread() override
    {
        // A thread nobody joined releases its own resources when it ends.
        const std::lock_guard lock(m_mutex);
        if (m_hasThread && !m_joined)
            pthread_detach(m_thread);
    }

    int Join() override
    {
        pthread_t thread;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_hasThread)
                return PPL_NO_THREAD;
            thread = m_thread;
        }
        if (pthread_equal(thread, pthread_self()))
            return PPL_SELF_JOIN;

        // The first joiner reaps the thread; later (or concurrent) joiners
        // find it ended, as a wait on an ended thread's handle does.
        const std::lock_guard joinLock(m_joinMutex);
        {
            const std::lock_guard lock(m_mutex);
            if (m_joined)
                return PPL_OK;
        }
        if (pthread_join(thread, nullptr) != 0)
            return PPL_SYSTEM_ERROR;
        const std::lock_guard lock(m_mutex);
        m_joined = true;
        return PPL_OK;
    }

    int IsOtherThread() override
    {
        const std::lock_guard lock(m_mutex);
        if (!m_hasThread)
            return PPL_NO_THREAD;
        return pthread_equal(m_thread, pthread_self()) ? 0 : 1;
    }

    const std::string& GetName() const override { return m_name; }

    void SetThread(pthread_t thread)
    {
        const std::lock_guard lock(m_mutex);
        m_thread = thread;
        m_hasThread = true;
    }

private:
    std::mutex m_mutex;
    std::mutex m_joinMutex;
    pthread_t m_thread{};
    bool m_hasThread = false;
    bool m_joined = false;
    const std::string m_name;
};

struct StartRecord {
    PPL_ThreadProc body;
    PPL_Win32Thread* thread;
    void* arg;
    // Released once the starting thread has recorded the id, so that the
    // object knows its thread before the body (which may ask about itself or
    // delete the object) runs.
    std::binary_semaphore idRecorded{0};
};

void* PPL_ThreadStart(void* param)
{
    // Shared with the starting thread until it has released the semaphore.
    auto* held = static_cast<std::shared_ptr<StartRecord>*>(param);
    std::shared_ptr<StartRecord> record = std::move(*held);
    delete held;
    record->idRecorded.acquire();

    const bool inApartment = platform::EnterComApartment();
    PPL_SetThreadName(record->thread->GetName());
    record->body(record->thread, record->arg);
    record.reset();
    if (inApartment)
        platform::LeaveComApartment();
    return nullptr;
}

} // namespace

PPL_Thread* PPL_CreateThread(PPL_ThreadProc body, void* arg, const char* name)
{
    auto thread = std::make_unique<PPL_Win32Thread>(name);
    auto record = std::make_shared<StartRecord>();
    record->body = body;
    record->thread = thread.get();
    record->arg = arg;
    auto* param = new std::shared_ptr<StartRecord>(record);
    pthread_t id;
    if (pthread_create(&id, nullptr, &PPL_ThreadStart, param) != 0) {
        delete param;
        return nullptr;
    }
    thread->SetThread(id);
    PPL_Win32Thread* const result = thread.release();
    record->idRecorded.release();
    // An unowned body may delete the object from here on; the caller of such
    // a thread does not use the answer.
    return result;
}

void PPL_SetThreadName(const std::string& name)
{
    if (name.empty())
        return;
    // The kernel keeps 15 bytes; do not cut a UTF-8 sequence in two.
    std::size_t length = name.size() < 15 ? name.size() : 15;
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    pthread_setname_np(pthread_self(), name.substr(0, length).c_str());
}

void PPL_LowerCurrentThreadPriority(int step)
{
    constexpr int kLowestNiceness = 19;
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        (void)setpriority(PRIO_PROCESS, thread, std::min(niceness + step, kLowestNiceness));
}
