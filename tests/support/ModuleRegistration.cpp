/*
 * Runs the registration tool through the shell with its standard output discarded; only exit
 * status 0 counts as success.
 */
#include "tests/support/ModuleRegistration.h"

#include <cstdlib>

namespace tulk::test {

bool RegisterModule(const std::string& regsvr, const std::string& module, bool unregister)
{
    const std::string command =
        "'" + regsvr + "' " + (unregister ? "-u " : "") + "'" + module + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace tulk::test
