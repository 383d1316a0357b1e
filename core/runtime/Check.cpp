/*
 * Prints the failed condition with its place, flushes standard error, then aborts without
 * returning.
 */
#include "core/runtime/Check.h"

#include <cstdio>
#include <cstdlib>

void TulkCheckFailed(const char* file, int line, const char* condition, const char* message)
{
    std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", file, line, condition, message ? message : "");
    std::fflush(stderr);
    std::abort();
}
