#include "platform/com/LocalServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// Servers whose owner let go and that may still be running their idle
// time; reaped without waiting whenever another one starts or ends.
std::mutex g_reapLock;
std::vector<pid_t> g_released;

void ReapReleased()
{
    const std::lock_guard guard(g_reapLock);
    std::erase_if(g_released, [](pid_t pid) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

std::string ProgramOf(const std::string& command)
{
    if (command.size() >= 2 && command.front() == '"') {
        const auto end = command.find('"', 1);
        if (end != std::string::npos)
            return command.substr(1, end - 1);
    }
    return command;
}

} // namespace

HRESULT LocalServerProcess::Start(const std::string& command, std::unique_ptr<LocalServerProcess>& process)
{
    ReapReleased();
    const std::string program = ProgramOf(command);
    if (program.empty())
        return CO_E_SERVER_EXEC_FAILURE;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return CO_E_SERVER_EXEC_FAILURE;
    // dup2 onto the same number would keep close-on-exec set.
    int childEnd = ends[1];
    if (childEnd == kLocalServerChannelFd) {
        childEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kLocalServerChannelFd + 1);
        ::close(ends[1]);
        if (childEnd < 0) {
            ::close(ends[0]);
            return CO_E_SERVER_EXEC_FAILURE;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, kLocalServerChannelFd);
    std::string arg0 = program;
    std::string arg1 = kEmbeddingSwitch;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    if (spawned != 0) {
        ::close(ends[0]);
        return CO_E_SERVER_EXEC_FAILURE;
    }
    process = std::make_unique<LocalServerProcess>(Started{}, pid, ends[0]);
    return S_OK;
}

LocalServerProcess::~LocalServerProcess()
{
    m_channel.Shutdown();
    {
        const std::lock_guard guard(g_reapLock);
        g_released.push_back(m_pid);
    }
    ReapReleased();
}

void LocalServerProcess::Terminate()
{
    // The pid stays ours until reaped, which happens only after this object
    // is gone, so the signal cannot reach another process.
    ::kill(m_pid, SIGKILL);
}

} // namespace platform
