#pragma once

#include "relay/AsyncSocketSelect.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct epoll_event;

class PPL_Thread;

// AsyncSocketSelect on epoll. Readability is level-triggered; writability is
// asked of epoll only while armed (at registration and after Rearm), so that
// it fires once per would-block. A socket with neither kind registered is
// kept out of epoll, so its errors are not reported either.
class EpollSocketSelect final : public AsyncSocketSelect {
public:
    EpollSocketSelect(int epollFd, int wakeFd);
    ~EpollSocketSelect() override;
    EpollSocketSelect(const EpollSocketSelect&) = delete;
    EpollSocketSelect& operator=(const EpollSocketSelect&) = delete;

    int Register(int socket, SocketEventKind kind, void* handler) override;
    void Unregister(int socket, SocketEventKind kind) override;
    int Rearm(int socket, SocketEventKind kind) override;
    int Start(IAsyncSocketEventSink* sink) override;
    int Stop() override;
    void Wake() override;
    void WakeAfter(std::chrono::microseconds delay) override;

private:
    struct Registration {
        bool registered[3] = {false, false, false};
        void* handler[3] = {nullptr, nullptr, nullptr};
        bool writeArmed = false;
        bool inEpoll = false;
    };

    static void ThreadMain(PPL_Thread* self, void* arg);
    void Loop();
    void Dispatch(int socket, unsigned events);
    // Answers the wakes asked so far with one call of the sink.
    void OnWake();
    void CallSinkWithoutEvent();
    // Waits for events until the timed wake is due (forever without one).
    int WaitForEvents(std::vector<epoll_event>& ready);
    // Tells epoll the socket's current interest; under m_lock.
    void Apply(int socket, Registration& registration);
    // The handler of the kind when it is still registered; under m_lock.
    bool StillRegistered(int socket, SocketEventKind kind, void*& handler);

    std::mutex m_lock;
    std::unordered_map<int, Registration> m_registrations;
    const int m_epoll;
    const int m_wake;
    std::unique_ptr<PPL_Thread> m_thread;
    RefPtr<IAsyncSocketEventSink> m_sink;
    std::atomic<bool> m_stopping{false};
    // A wake is asked and its sink call has not begun.
    std::atomic<bool> m_wakeAsked{false};
    // The timed wake; only the reactor thread touches these.
    bool m_timedWake = false;
    std::chrono::steady_clock::time_point m_timedWakeAt;
};
