#pragma once

#include <thread>

class CallTarget;

// Runs one operation of a target on a thread of its own; whatever escapes
// the operation goes to the target's error sink, so no exception ends the
// process. One thread at a time: run and start wait for the previous one.
class CallThread {
public:
    CallThread(CallTarget* target, void* argument);
    // Waits for the thread, unless it is the thread itself that lets go of
    // its object (it then ends on its own).
    virtual ~CallThread();
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    virtual void run(CallTarget* target, void* argument);
    virtual void start();
    // Waits until the running operation has ended (nothing when none runs or
    // when called from the thread itself).
    void join();

private:
    void execute();

    CallTarget* m_target;
    void* m_argument;
    std::thread m_thread;
};
