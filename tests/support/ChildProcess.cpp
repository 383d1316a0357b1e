/*
 * Starts a program with its standard input and output on pipes and exchanges lines with it. Output
 * collects in m_pending until a newline completes a line, so one read may serve several ReadLine
 * calls. Stop, Kill and the destructor all go through Reap, which closes the input, waits for the
 * grace time and then kills. Reap also resets the pid and the input, so a later call finds nothing
 * left to end.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tulk::test {

namespace {

// Stopped programs end within seconds; one that does not within this is
// stuck. A sanitized program's exit checks its whole heap for leaks, which on
// a busy machine takes several seconds by itself.
constexpr int kStopGraceMs = 20000;

// The test's environment with `extra` entries replacing those of their name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        // Comparing the name together with its "=" keeps longer names apart: an added PATHX=1 does
        // not replace PATH, because its first five characters are PATHX and not PATH=.
        for (const std::string& added : extra)
            replaced = replaced || added.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            merged.push_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged; the closing null
// marks the end of the array for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    // A write to a program that is gone fails instead of ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    // Close-on-exec keeps these ends out of every program started later, where a stray copy of the
    // write end would hold back the end of input. The copies dup2 makes on the child's standard
    // descriptors lose the flag and stay open.
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = MergedEnvironment(environment);
    const std::vector<char*> argp = Pointers(arguments);
    const std::vector<char*> envp = Pointers(variables);
    const int spawned = posix_spawnp(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. If out[1] stayed open here, reading would not see the
    // end of the output when the program exits.
    close(in[0]);
    close(out[1]);
    m_input = in[1];
    m_output = out[0];
    if (spawned != 0)
        m_pid = -1;
}

ChildProcess::~ChildProcess()
{
    (void)Reap(kStopGraceMs);
    if (m_output >= 0)
        close(m_output);
}

bool ChildProcess::Stop()
{
    // Reap resets m_pid, so the id is kept for the message.
    const pid_t pid = m_pid;
    const int status = Reap(kStopGraceMs);
    const bool clean = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean && pid > 0) // say how it ended: the test sees only false
        std::fprintf(stderr, "test program %d %s %d\n", static_cast<int>(pid),
                     WIFSIGNALED(status) ? "ended by signal" : "exited with", WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    return clean;
}

void ChildProcess::Kill()
{
    (void)Reap(0);
}

int ChildProcess::Reap(int graceMs)
{
    if (m_input >= 0) {
        close(m_input); // end of input stops the program
        m_input = -1;
    }
    if (m_pid <= 0)
        return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    // With WNOHANG waitpid answers 0 while the program still runs, so this polls every 5 ms. With
    // a grace of 0 the first such answer leads straight to SIGKILL, and the blocking wait after it
    // collects the process so that no zombie stays.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    return status;
}

bool ChildProcess::WriteLine(const std::string& line)
{
    if (m_input < 0)
        return false;
    const std::string text = line + "\n";
    std::size_t written = 0;
    // One write may take only part of the text, so the loop goes on from where it stopped.
    while (written < text.size()) {
        const ssize_t n = write(m_input, text.data() + written, text.size() - written);
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered lines come before the deadline check, so even a timeout of 0 answers a line
        // read earlier. With "a\nb" pending, the line is "a" and "b" stays for the next call.
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_output < 0)
            return false;
        pollfd fd{m_output, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        // The time left is worked out anew on each round, so interruptions do not lengthen the
        // wait.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        // 0 means the output ended; text without a closing newline then stays in m_pending and is
        // not answered as a line.
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace tulk::test
