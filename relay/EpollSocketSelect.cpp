/*
 * Watches sockets with epoll on one thread and hands what happens to a sink. Register, Unregister
 * and Rearm change a socket's record under m_lock, and Apply turns that record into an epoll mask;
 * on the thread, Loop waits and Dispatch turns ready masks back into events. An eventfd in the
 * same epoll set interrupts the wait for Wake and Stop. The lock is let go before the sink is
 * called, so a handler may change registrations. The timed wake is kept without the lock, as it is
 * set and read on the reactor thread.
 */
#include "relay/EpollSocketSelect.h"

#include "core/threads/PPL_Thread.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

std::unique_ptr<AsyncSocketSelect> CreateAsyncSocketSelect()
{
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0)
        return nullptr;
    // Non-blocking, so that the reads which empty the counter return at once even when it is
    // already zero.
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        close(epollFd);
        return nullptr;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeFd;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event);
    return std::make_unique<EpollSocketSelect>(epollFd, wakeFd);
}

EpollSocketSelect::EpollSocketSelect(int epollFd, int wakeFd) : m_epoll(epollFd), m_wake(wakeFd) {}

EpollSocketSelect::~EpollSocketSelect()
{
    // The owner stops the thread first; a forgotten Stop would leave it
    // running on freed state.
    Stop();
    close(m_wake);
    close(m_epoll);
}

// Brings epoll in line with one record; the caller holds m_lock. Errors need no bit, because epoll
// reports EPOLLERR for every socket in its set. A socket registered for writing alone and not
// armed therefore stays in the set with an empty mask, while one registered for errors alone is
// taken out of it.
void EpollSocketSelect::Apply(int socket, Registration& registration)
{
    std::uint32_t mask = 0;
    if (registration.registered[SocketReadable])
        mask |= EPOLLIN | EPOLLRDHUP;
    const bool wantsWrite = registration.registered[SocketWritable];
    if (wantsWrite && registration.writeArmed)
        mask |= EPOLLOUT;
    if (!registration.registered[SocketReadable] && !wantsWrite) {
        if (registration.inEpoll)
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
        registration.inEpoll = false;
        return;
    }
    epoll_event event{};
    event.events = mask;
    event.data.fd = socket;
    // A failed add leaves inEpoll false, so the next Apply for this socket tries to add it again
    // rather than modify it.
    if (registration.inEpoll) {
        epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket, &event);
    } else if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event) == 0) {
        registration.inEpoll = true;
    }
}

int EpollSocketSelect::Register(int socket, SocketEventKind kind, void* handler)
{
    std::lock_guard guard(m_lock);
    Registration& registration = m_registrations[socket];
    registration.registered[kind] = true;
    registration.handler[kind] = handler;
    // Armed from the start, so that a finished connect is reported without a Rearm.
    if (kind == SocketWritable)
        registration.writeArmed = true;
    Apply(socket, registration);
    return 0;
}

void EpollSocketSelect::Unregister(int socket, SocketEventKind kind)
{
    std::lock_guard guard(m_lock);
    const auto found = m_registrations.find(socket);
    if (found == m_registrations.end())
        return;
    Registration& registration = found->second;
    registration.registered[kind] = false;
    registration.handler[kind] = nullptr;
    // Must come before the erase: the record tells whether the socket is still in the epoll set.
    Apply(socket, registration);
    if (!registration.registered[SocketReadable] && !registration.registered[SocketWritable] &&
        !registration.registered[SocketError])
        m_registrations.erase(found);
}

int EpollSocketSelect::Rearm(int socket, SocketEventKind kind)
{
    // Readability is level-triggered and needs nothing.
    if (kind != SocketWritable)
        return 0;
    std::lock_guard guard(m_lock);
    const auto found = m_registrations.find(socket);
    // When already armed the mask is right as it stands, and the system call is saved.
    if (found != m_registrations.end() && found->second.registered[SocketWritable] && !found->second.writeArmed) {
        found->second.writeArmed = true;
        Apply(socket, found->second);
    }
    return 0;
}

int EpollSocketSelect::Start(IAsyncSocketEventSink* sink)
{
    std::lock_guard guard(m_lock);
    if (m_thread)
        return kAlreadyRunning;
    m_sink = RefPtr<IAsyncSocketEventSink>(sink);
    // Cleared before the thread exists, or after an earlier Stop the new Loop could see the old
    // value and leave at once.
    m_stopping = false;
    m_thread.reset(PPL_CreateThread(&EpollSocketSelect::ThreadMain, this, "AsyncSocketSelect"));
    return 0;
}

int EpollSocketSelect::Stop()
{
    std::unique_ptr<PPL_Thread> thread;
    {
        std::lock_guard guard(m_lock);
        if (!m_thread)
            return kNotRunning;
        // Taken out under the lock, so that a second Stop finds no thread, but joined without it:
        // the reactor thread may need m_lock to finish its current Dispatch.
        thread = std::move(m_thread);
    }
    // Set before the write, so that the thread finds it true when the eventfd ends its wait.
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    (void)thread->Join();
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wake, &drained, sizeof drained);
    return 0;
}

void EpollSocketSelect::Wake()
{
    // One write per sink call: later wakes ride on the one asked.
    if (m_wakeAsked.exchange(true))
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
}

void EpollSocketSelect::WakeAfter(std::chrono::microseconds delay)
{
    m_timedWake = true;
    m_timedWakeAt = std::chrono::steady_clock::now() + delay;
}

void EpollSocketSelect::OnWake()
{
    // Emptied before the flag is cleared. The other way round, a Wake in between would lose its
    // write here while leaving the flag set, and later wakes would return without writing.
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wake, &drained, sizeof drained);
    // Cleared before the call, so that a wake asked during it is answered
    // by another.
    m_wakeAsked = false;
    CallSinkWithoutEvent();
}

void EpollSocketSelect::CallSinkWithoutEvent()
{
    // This call answers a timed wake too; the sink may ask another.
    m_timedWake = false;
    RefPtr<IAsyncSocketEventSink> sink;
    {
        std::lock_guard guard(m_lock);
        sink = m_sink;
    }
    if (sink)
        sink->OnSocketEvents(nullptr, 0);
}

void EpollSocketSelect::ThreadMain(PPL_Thread*, void* arg)
{
    // Timed wakes are a few microseconds long; the default slack of a
    // thread's timers (50 microseconds) would stretch them several times.
    (void)prctl(PR_SET_TIMERSLACK, 1000UL);
    static_cast<EpollSocketSelect*>(arg)->Loop();
}

void EpollSocketSelect::Loop()
{
    std::vector<epoll_event> ready(64);
    while (!m_stopping) {
        const int count = WaitForEvents(ready);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Noted and answered after the batch, so the sockets' events go first. A due timed wake is
        // checked after each batch too, so steady traffic cannot hold it back.
        bool woken = false;
        for (int i = 0; i < count && !m_stopping; ++i) {
            const epoll_event& event = ready[static_cast<std::size_t>(i)];
            if (event.data.fd == m_wake)
                woken = true;
            else
                Dispatch(event.data.fd, event.events);
        }
        if (m_stopping)
            return;
        if (woken)
            OnWake();
        else if (m_timedWake && std::chrono::steady_clock::now() >= m_timedWakeAt)
            CallSinkWithoutEvent();
    }
}

int EpollSocketSelect::WaitForEvents(std::vector<epoll_event>& ready)
{
    const int room = static_cast<int>(ready.size());
    if (!m_timedWake)
        return epoll_wait(m_epoll, ready.data(), room, -1);
    // A time already past becomes zero, a poll that returns at once; a negative timeout would be
    // refused by epoll_pwait2.
    const auto left = std::max(m_timedWakeAt - std::chrono::steady_clock::now(), std::chrono::nanoseconds::zero());
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    constexpr std::int64_t kPerSecond = 1'000'000'000;
    const timespec timeout{static_cast<time_t>(nanoseconds / kPerSecond), static_cast<long>(nanoseconds % kPerSecond)};
    const int count = epoll_pwait2(m_epoll, ready.data(), room, &timeout, nullptr);
    if (count >= 0 || errno != ENOSYS)
        return count;
    // Kernels before 5.11 wait in whole milliseconds.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Rounded up: 250 microseconds waits 1 millisecond here, where rounding down would give 0 and
    // keep Loop spinning until the time came.
    return epoll_wait(m_epoll, ready.data(), room, static_cast<int>(milliseconds));
}

// The caller holds m_lock. The handler is read at this moment, so one replaced since the event
// arrived is not used.
bool EpollSocketSelect::StillRegistered(int socket, SocketEventKind kind, void*& handler)
{
    const auto found = m_registrations.find(socket);
    if (found == m_registrations.end() || !found->second.registered[kind])
        return false;
    handler = found->second.handler[kind];
    return true;
}

void EpollSocketSelect::Dispatch(int socket, unsigned events)
{
    // A failed socket reports only its error; otherwise a completed connect
    // or drained send buffer comes before the data that arrived with it.
    SocketEventKind kinds[2];
    // Two places are enough: an error is reported alone, otherwise there is at most a writable
    // followed by a readable.
    int count = 0;
    RefPtr<IAsyncSocketEventSink> sink;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_registrations.find(socket);
        if (found == m_registrations.end())
            return;
        Registration& registration = found->second;
        sink = m_sink;
        if (events & EPOLLERR) {
            if (registration.registered[SocketError])
                kinds[count++] = SocketError;
        } else {
            if ((events & EPOLLOUT) && registration.registered[SocketWritable] && registration.writeArmed) {
                // Disarmed before the sink runs, so that a Rearm made by the handler lasts.
                // Without disarming, a socket with room in its send buffer would be ready again at
                // every wait.
                registration.writeArmed = false;
                Apply(socket, registration);
                kinds[count++] = SocketWritable;
            }
            // A hangup counts as readable, so that the owner's next read meets the end of the
            // stream.
            if ((events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP)) && registration.registered[SocketReadable])
                kinds[count++] = SocketReadable;
        }
    }
    if (!sink)
        return;
    for (int i = 0; i < count; ++i) {
        SocketEvent event;
        event.socket = socket;
        event.kind = kinds[i];
        {
            // An earlier handler may have unregistered the socket.
            std::lock_guard guard(m_lock);
            // Leaving here also drops a readable still to come, but unread data makes the next
            // wait report it again.
            if (!StillRegistered(socket, event.kind, event.handler))
                return;
        }
        sink->OnSocketEvents(&event, 1);
    }
}
