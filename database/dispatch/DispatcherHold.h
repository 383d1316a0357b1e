#pragma once

#include <memory>

class Dispatcher;

// Parks a dispatcher's worker inside a command for as long as it lives:
// every command queued before it has run when the constructor returns, and
// commands posted meanwhile wait in the queue until the hold ends. Holds
// nothing when the dispatcher is null, not running, or the caller is its
// own worker (it would wait for itself).
class DispatcherHold {
public:
    explicit DispatcherHold(Dispatcher* dispatcher);
    // Lets the worker go and waits until it has left the command.
    ~DispatcherHold();
    DispatcherHold(const DispatcherHold&) = delete;
    DispatcherHold& operator=(const DispatcherHold&) = delete;

    bool IsHeld() const { return m_command != nullptr; }

private:
    class HoldCmd;
    std::unique_ptr<HoldCmd> m_command;
};
