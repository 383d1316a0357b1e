#pragma once

#include <chrono>
#include <thread>

namespace tulk::test {

// Bound of every wait in the tests that use these helpers; only reached when
// something is broken.
constexpr int kWaitMs = 30000;

// Polls until the condition holds; false at the bound.
template <class Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace tulk::test
