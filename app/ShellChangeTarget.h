#pragma once

#include "platform/MessageTarget.h"

#include <atomic>
#include <utility>
#include <cstddef>

// The address the folder watcher posts the main window's watched-folder
// changes to. It hands each message on to the window's own target and
// counts those not yet handled, so that the window's handler can tell
// whether more changes wait behind the one it handles (the window's queue
// itself cannot be looked into).
class CShellChangeTarget : public platform::MessageTarget {
public:
    explicit CShellChangeTarget(platform::MessageTargetRef window) : m_window(std::move(window)) {}

    bool IsOwnThread() const override;

    // The window's handler calls this as it takes a change: one fewer waits.
    void Taken();
    // Changes posted and not yet taken.
    std::size_t Waiting() const { return m_waiting.load(); }

protected:
    bool Enqueue(platform::Message message) override;
    std::size_t Deliver() override;

private:
    platform::MessageTargetRef m_window;
    std::atomic<std::size_t> m_waiting{0};
};
