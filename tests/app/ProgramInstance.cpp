/*
 * Runs a program as a child process with its output in a log, and gives tests a file reader and a
 * free UDP port. The constructor spawns the child; Ended() polls it without blocking and keeps its
 * exit code, and Wait() repeats that poll.
 */
#include "tests/app/ProgramInstance.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tulk::test {

ProgramInstance::ProgramInstance(const std::filesystem::path& log, const std::vector<std::string>& args,
                                 const std::string& program)
{
    // argv points into these strings, so the vector must be complete before the pointers are
    // taken.
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // This must follow the open: it copies descriptor 1, which by then is the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
}

ProgramInstance::~ProgramInstance()
{
    if (!m_exit) {
        ::kill(m_pid, SIGKILL);
        (void)Wait();
    }
}

std::optional<int> ProgramInstance::Wait()
{
    WaitFor([this] { return Ended(); });
    return m_exit;
}

bool ProgramInstance::Ended()
{
    // waitpid gives up a child's status once, so later calls answer from m_exit.
    if (m_exit)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    // A child ended by SIGKILL, signal 9, gives 137.
    m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::string ReadTextFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // sin_port stays 0, so bind lets the kernel choose a port and getsockname reads it back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    unsigned port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace tulk::test
