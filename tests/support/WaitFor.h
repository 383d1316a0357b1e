#pragma once

#include <chrono>
#include <thread>

namespace tulk::test {

// Bound of every wait in the tests that use these helpers; only reached when
// something is broken. A sanitized build on a loaded machine runs some steps
// (a 10,000-file album, scrolling a 2,000-item view) for over half a minute.
constexpr int kWaitMs = 90000;

// Polls until the condition holds; false at the bound.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound = std::chrono::milliseconds(kWaitMs))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace tulk::test
