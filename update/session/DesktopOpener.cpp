/*
 * Starts xdg-open as a child process with the path in UTF-8 and blocks until it exits.
 */
#include "update/session/DesktopOpener.h"

#include "adbanner/support/StringUtils.h"

#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

bool openWithDesktop(std::u16string_view path)
{
    std::string program = "xdg-open";
    std::string argument = wideToUtf8(path);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait; trying again keeps the child from being left unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
