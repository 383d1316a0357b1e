#pragma once

// Run-time checks of invariants that, when broken, mean a bug in the program
// rather than bad input: a lock taken out of order, a command run twice, a
// thread waiting on itself. They are compiled in when TULK_CHECKS is 1 (the
// default build and CI; CMake option TULK_CHECKS) and cost nothing otherwise.
// A failed check prints where and what to standard error and aborts, so that
// the test run or the core dump shows the first broken invariant, not its
// consequences.

#ifndef TULK_CHECKS
#define TULK_CHECKS 1
#endif

// Prints "<file>:<line>: check failed: <condition>: <message>" and aborts.
[[noreturn]] void TulkCheckFailed(const char* file, int line, const char* condition, const char* message);

#if TULK_CHECKS
#define TULK_CHECK(condition, message)                                                   \
    do {                                                                                 \
        if (!(condition)) [[unlikely]]                                                   \
            ::TulkCheckFailed(__FILE__, __LINE__, #condition, message);                  \
    } while (false)
#else
#define TULK_CHECK(condition, message)                                                   \
    do {                                                                                 \
        (void)sizeof(condition);                                                         \
    } while (false)
#endif
