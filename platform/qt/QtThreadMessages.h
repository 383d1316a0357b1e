#pragma once

#include "platform/MessageTarget.h"

#include <cstddef>

class QThread;

namespace platform {

// The messages of every window of the thread that made it, as one target to
// pump: a thread that waits for work which may post to its windows and wait
// for their answer (a dispatcher being stopped) delivers them meanwhile. It
// takes no messages of its own.
class QtThreadMessages : public MessageTarget {
public:
    QtThreadMessages();

    bool IsOwnThread() const override;

protected:
    // Refused: post to a window's own target.
    bool Enqueue(Message message) override;
    // Sends every event posted to the thread's objects. Qt does not count
    // them: 0.
    std::size_t Deliver() override;

private:
    QThread* const m_thread;
};

} // namespace platform
