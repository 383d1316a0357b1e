#pragma once

#include "core/live/RefCounted.h"

#include <chrono>
#include <memory>

// The socket event reactor: one thread that watches the registered sockets
// and tells one sink which socket became readable, writable or failed.
// "Writable" is reported once after registration (a connect that completed)
// and then again only after Rearm, which the owner calls when a send would
// block; "readable" is reported while unread data or an orderly close waits.

enum SocketEventKind : int {
    SocketReadable = 0,
    SocketWritable = 1,
    SocketError = 2,
};

struct SocketEvent {
    int socket = -1;
    SocketEventKind kind = SocketReadable;
    // The pointer given when this kind was registered.
    void* handler = nullptr;
};

class IAsyncSocketEventSink : public IRefCounted {
public:
    // Called on the reactor thread, with no reactor lock held, one event at
    // a time (count 1), or with no event (count 0) after a Wake.
    virtual int OnSocketEvents(const SocketEvent* events, int count) = 0;
};

class AsyncSocketSelect {
public:
    static constexpr int kAlreadyRunning = 4;
    static constexpr int kNotRunning = 5;

    virtual ~AsyncSocketSelect() = default;
    // Registering a kind again replaces its handler; answers 0.
    virtual int Register(int socket, SocketEventKind kind, void* handler) = 0;
    // Unknown sockets and kinds are ignored; the socket is forgotten once no
    // kind is left.
    virtual void Unregister(int socket, SocketEventKind kind) = 0;
    // Asks for the next event of the kind after a would-block; answers 0.
    virtual int Rearm(int socket, SocketEventKind kind) = 0;
    // Starts the thread with the sink: 0, or kAlreadyRunning.
    virtual int Start(IAsyncSocketEventSink* sink) = 0;
    // Ends the thread and waits for it: 0, or kNotRunning. Must not be called
    // on the reactor thread.
    virtual int Stop() = 0;
    // Has the reactor thread call the sink once with no event, soon; wakes
    // asked before that call are answered by it. Callable from any thread.
    virtual void Wake() = 0;
    // The same once the delay has passed (or sooner, by a Wake). Only the
    // sink calls it, on the reactor thread; a later call replaces the time.
    virtual void WakeAfter(std::chrono::microseconds delay) = 0;
};

// The reactor of this system (epoll); null when the system gives no epoll
// instance.
std::unique_ptr<AsyncSocketSelect> CreateAsyncSocketSelect();
