#include "tests/support/LoopbackServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tulk::test {

namespace {

// Making the keys and certificates with openssl takes a moment on a busy
// machine; a server that is not up by then is broken.
constexpr int kStartMs = 30000;
constexpr int kAnswerMs = 10000;

} // namespace

LoopbackServer::LoopbackServer()
{
    int in[2];
    int out[2];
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
    const std::string script = TULK_LOOPBACK_SERVER;
    const std::string folder = m_folder.path().string();
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(folder.c_str()), nullptr};
    const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_toServer = in[1];
    m_fromServer = out[0];
    if (spawned != 0) {
        m_pid = -1;
        return;
    }
    std::string line;
    if (!ReadLine(line, kStartMs))
        return;
    int http = 0;
    int https = 0;
    if (std::sscanf(line.c_str(), "READY %d %d", &http, &https) == 2) {
        m_httpPort = http;
        m_httpsPort = https;
    }
}

LoopbackServer::~LoopbackServer()
{
    if (m_toServer >= 0)
        close(m_toServer); // end of input stops the server
    if (m_pid > 0) {
        // Stalled requests sleep on daemon threads; the process ends anyway,
        // and is killed when it does not within the bound.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (m_fromServer >= 0)
        close(m_fromServer);
}

std::string LoopbackServer::HttpUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_httpPort) + path;
}

std::string LoopbackServer::HttpsUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::string LoopbackServer::CaPath() const
{
    return (m_folder.path() / "ca.pem").string();
}

std::string LoopbackServer::OtherCaPath() const
{
    return (m_folder.path() / "other-ca.pem").string();
}

std::string LoopbackServer::Command(const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(m_toServer, text.data() + written, text.size() - written);
        if (n <= 0)
            return "timeout";
        written += static_cast<std::size_t>(n);
    }
    std::string answer;
    return ReadLine(answer, kAnswerMs) ? answer : "timeout";
}

std::string LoopbackServer::Recorded(int index, const std::string& field)
{
    return Command("get " + std::to_string(index) + " " + field);
}

bool LoopbackServer::ReadLine(std::string& line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_fromServer < 0)
            return false;
        pollfd fd{m_fromServer, POLLIN, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[512];
        const ssize_t n = read(m_fromServer, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace tulk::test
