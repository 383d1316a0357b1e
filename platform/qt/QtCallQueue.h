#pragma once

#include <functional>
#include <memory>

class QObject;

namespace platform {

class QtMessageTarget;

// Runs calls on the thread of a QObject (a window), posted from any thread,
// in posting order for each posting thread. A call travels under our own
// lock and is destroyed on the receiver's thread, so no object is shared
// with Qt's event queue across threads and a race detector sees every
// hand-over. Calls still waiting when the queue or the receiver goes are
// dropped, and posts fail from then on.
class QtCallQueue {
public:
    // Made on the receiver's thread.
    explicit QtCallQueue(QObject* receiver);
    ~QtCallQueue();
    QtCallQueue(const QtCallQueue&) = delete;
    QtCallQueue& operator=(const QtCallQueue&) = delete;

    // From any thread; false (and the call dropped) once the queue or the
    // receiver is gone.
    bool Post(std::function<void()> call);
    // A poster into this queue that may outlive it: a work item finishing on
    // another thread after the window closed posts through it and fails.
    std::function<bool(std::function<void()>)> Poster() const;

private:
    const std::shared_ptr<QtMessageTarget> m_target;
};

} // namespace platform
