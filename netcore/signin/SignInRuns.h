#pragma once

#include "core/live/RefCounted.h"

#include <mutex>
#include <vector>

class ISignInCore;
class LoginController;

// The sign-in runs under way on one core. A run enters as it starts and
// leaves as it ends; the core's shut-down closes the register, after which
// no run enters (it runs without a core), and waits for the runs that were
// under way before anything of the core goes.
class SignInRuns {
public:
    explicit SignInRuns(ISignInCore& core) : m_core(&core) {}
    SignInRuns(const SignInRuns&) = delete;
    SignInRuns& operator=(const SignInRuns&) = delete;

    // The core for a run that starts now, registered until it leaves; null
    // once closed. The caller holds a reference to the run.
    ISignInCore* Enter(LoginController& run);
    void Leave(LoginController& run);
    // Refuses every later run and cancels those under way, which it hands
    // back for the caller to join once what they wait for has ended.
    [[nodiscard]] std::vector<RefPtr<LoginController>> Close();

private:
    std::mutex m_mutex;
    ISignInCore* m_core;
    // Each holds a reference of its own (its thread's) until it leaves.
    std::vector<LoginController*> m_runs;
};
