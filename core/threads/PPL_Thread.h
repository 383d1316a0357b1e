#pragma once

#include "core/runtime/PPL_Result.h"

#include <string>

class PPL_Thread;

// Body of a thread: called with the thread's own object and the argument
// given at creation. A body started without an owner deletes its own thread
// object as its last act; otherwise the owner joins and deletes it.
using PPL_ThreadProc = void (*)(PPL_Thread* self, void* arg);

class PPL_Thread {
public:
    // Closes the handle on the thread; neither waits for nor stops it.
    virtual ~PPL_Thread() = default;
    // PPL_NO_THREAD without a thread, PPL_SELF_JOIN when called by the thread
    // itself, else waits for the thread to end: PPL_OK (PPL_SYSTEM_ERROR when
    // the wait fails). May be called again after the thread ended.
    [[nodiscard]] virtual PPL_Result Join() = 0;
    // PPL_NO_THREAD without a thread, 1 when the caller is another thread, 0
    // when it is this thread.
    [[nodiscard]] virtual int IsOtherThread() = 0;
    // The full name given at creation (the system keeps only 15 bytes of it).
    virtual const std::string& GetName() const = 0;
};

// Starts a thread running body(thread, arg) in its own COM apartment and
// named name (null for none). Null when the thread cannot be started.
PPL_Thread* PPL_CreateThread(PPL_ThreadProc body, void* arg, const char* name);

// Names the calling thread for debuggers and tools such as top; the system
// keeps the first 15 bytes, cut on a character boundary. An empty name keeps
// the name the thread inherited.
void PPL_SetThreadName(const std::string& name);

// Below normal for the calling thread: its nice value (on Linux each thread
// has its own) raised by `step`, at most to the lowest priority. Unlike an
// idle scheduling class this never starves the thread on a busy machine.
void PPL_LowerCurrentThreadPriority(int step);
