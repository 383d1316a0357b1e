#pragma once

#include <chrono>
#include <cstdint>

using DetachedThreadFunction = std::int32_t (*)(void* argument);

// Runs function(argument) on a thread that its starter does not wait for;
// the argument stays the function's to free. Nothing for a null function.
// The threads are kept in a list of the library, so that it can wait for
// them before it goes away.
void startDetachedThread(DetachedThreadFunction function, void* argument);

// Waits until every thread startDetachedThread started has ended, at most
// `limit`; true when none is left. Threads still running then are left to
// end on their own.
bool waitForDetachedThreads(std::chrono::milliseconds limit);
