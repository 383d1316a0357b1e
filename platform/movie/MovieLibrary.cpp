/*
 * Keeps one process-wide count behind a mutex; an exit without a matching entry leaves it at 0
 * rather than taking it negative.
 */
#include "platform/movie/MovieLibrary.h"

#include <mutex>

namespace platform::movie {

namespace {

std::mutex g_lock;
int g_entered = 0;

} // namespace

int MovieLibrary::Enter()
{
    const std::lock_guard guard(g_lock);
    return ++g_entered;
}

int MovieLibrary::Exit()
{
    const std::lock_guard guard(g_lock);
    if (g_entered > 0)
        --g_entered;
    return g_entered;
}

int MovieLibrary::Entered()
{
    const std::lock_guard guard(g_lock);
    return g_entered;
}

} // namespace platform::movie
