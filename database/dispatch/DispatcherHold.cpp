/*
 * Parks a dispatcher's worker by queueing a command that blocks inside Execute until it is let go.
 * The holder and the worker share one state under a mutex, which moves from Queued to Holding,
 * Released and Left. The constructor waits for Holding, and the destructor sets Released and waits
 * for Left.
 */
#include "database/dispatch/DispatcherHold.h"

#include "core/threads/Dispatcher.h"
#include "core/threads/LiveCmd.h"

#include <condition_variable>
#include <mutex>

class DispatcherHold::HoldCmd : public CLivePersistentCmd {
public:
    int Execute() override
    {
        std::unique_lock lock(m_mutex);
        m_state = State::Holding;
        m_changed.notify_all();
        // The wait gives up the mutex, which lets Release in. The predicate keeps a spurious
        // wakeup from ending the hold.
        m_changed.wait(lock, [this] { return m_state == State::Released; });
        m_state = State::Left;
        m_changed.notify_all();
        return 1;
    }

    void WaitUntil(bool holding)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this, holding] { return m_state == (holding ? State::Holding : State::Left); });
    }

    void Release()
    {
        const std::lock_guard lock(m_mutex);
        m_state = State::Released;
        m_changed.notify_all();
    }

private:
    enum class State { Queued, Holding, Released, Left };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Queued;
};

DispatcherHold::DispatcherHold(Dispatcher* dispatcher)
{
    if (!dispatcher || dispatcher->OnWorkerThread())
        return;
    auto command = std::make_unique<HoldCmd>();
    if (!dispatcher->PostTail(*command))
        return;
    // A queued command always runs, also in the final drain of a stopping
    // dispatcher, so this wait ends.
    command->WaitUntil(true);
    // Stored only once the worker is parked, so a non-null m_command means the hold is in force.
    m_command = std::move(command);
}

DispatcherHold::~DispatcherHold()
{
    if (!m_command)
        return;
    m_command->Release();
    m_command->WaitUntil(false);
}
