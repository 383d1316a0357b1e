#pragma once

#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace tulk::test {

// Delivers the GUI thread's events until `done` holds; false once the tests'
// bound passes (only a hang reaches it).
template <class Condition>
bool PumpUntil(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

} // namespace tulk::test
