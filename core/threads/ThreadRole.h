#pragma once

// What the calling thread is for, as far as waiting goes. Two threads must
// never wait for a dispatcher's whole queue: the UI thread, which would stop
// painting behind every command queued before its own, and the relay's event
// worker, which would hold every other peer's messages behind one answer.
// They ask with one command and wait for that command alone, or have its
// completion posted back.
enum class ThreadRole { Any, Ui, RelayWorker };

// Gives the calling thread a role for the life of the object; the role it had
// before comes back after.
class ThreadRoleScope {
public:
    explicit ThreadRoleScope(ThreadRole role);
    ~ThreadRoleScope();
    ThreadRoleScope(const ThreadRoleScope&) = delete;
    ThreadRoleScope& operator=(const ThreadRoleScope&) = delete;

private:
    ThreadRole m_previous;
};

// Before a wait for a whole queue (`what` names it): with TULK_CHECKS a thread
// whose role forbids it aborts, naming the role and the wait, as a lock taken
// out of order does; without, nothing.
void CheckMayWaitForQueue(const char* what);
