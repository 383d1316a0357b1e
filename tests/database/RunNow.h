#pragma once

#include "database/dispatch/DBDispatch.h"

#include <utility>

namespace tulk::test {

// Makes the command and runs it now, as the program's callers ask: 1 once it
// ran (whatever it achieved), 0 when it could not run.
template <class Command, class... Args>
int RunNow(Args&&... args)
{
    Command command(std::forward<Args>(args)...);
    return RunDbCommandNow(command) ? 1 : 0;
}

} // namespace tulk::test
