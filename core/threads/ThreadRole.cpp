/*
 * Keeps one role per thread in a thread-local value, which ThreadRoleScope sets and puts back and
 * CheckMayWaitForQueue reads. Scopes nest like a stack: each remembers the role it replaced, so
 * they must end in reverse order, on the thread that created them.
 */
#include "core/threads/ThreadRole.h"

#include "core/runtime/Check.h"

#include <string>

namespace {

// A plain value, never destroyed: static destructors that wait at exit
// still read it.
thread_local ThreadRole t_role = ThreadRole::Any;

const char* RoleName(ThreadRole role)
{
    switch (role) {
    case ThreadRole::Ui:
        return "the UI thread";
    case ThreadRole::RelayWorker:
        return "the relay's event worker";
    case ThreadRole::Any:
        break;
    }
    return "a worker";
}

} // namespace

ThreadRoleScope::ThreadRoleScope(ThreadRole role) : m_previous(t_role)
{
    t_role = role;
}

ThreadRoleScope::~ThreadRoleScope()
{
    t_role = m_previous;
}

void CheckMayWaitForQueue(const char* what)
{
#if TULK_CHECKS
    // Any is the starting value, so a thread that never opened a scope passes.
    if (t_role == ThreadRole::Any) [[likely]]
        return;
    const std::string message = std::string(RoleName(t_role)) + " waits for a whole queue (" + (what ? what : "") +
                                "): ask with one command, or have its completion posted back";
    TulkCheckFailed(__FILE__, __LINE__, "queue wait", message.c_str());
#else
    (void)what;
    (void)RoleName;
#endif
}
