/*
 * Writes each text whole to standard error, one caller at a time.
 */
#include "platform/DebugSink.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

void OutputDebugString(std::string_view text)
{
    // Looked up on the first call; later changes go unnoticed.
    static const bool enabled = std::getenv("PROJECTTULK_DEBUG") != nullptr;
    if (!enabled)
        return;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
