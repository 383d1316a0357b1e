/*
 * Keeps the register of running sign-ins under one lock, so that a run either gets the core and is
 * in the list Close takes, or comes after Close and gets null.
 */
#include "netcore/signin/SignInRuns.h"

#include "netcore/signin/LoginController.h"

#include <algorithm>

ISignInCore* SignInRuns::Enter(LoginController& run)
{
    const std::lock_guard lock(m_mutex);
    if (m_core != nullptr)
        m_runs.push_back(&run);
    return m_core;
}

void SignInRuns::Leave(LoginController& run)
{
    const std::lock_guard lock(m_mutex);
    std::erase(m_runs, &run);
}

std::vector<RefPtr<LoginController>> SignInRuns::Close()
{
    std::vector<RefPtr<LoginController>> runs;
    {
        const std::lock_guard lock(m_mutex);
        m_core = nullptr;
        // A registered run has not left, so its thread's reference is held.
        runs.assign(m_runs.begin(), m_runs.end());
    }
    // Cancelled without the lock, so that a run can leave meanwhile; the references taken above
    // keep it alive.
    for (const RefPtr<LoginController>& run : runs)
        run->Cancel();
    return runs;
}
