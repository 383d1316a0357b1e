/*
 * Runs the demo-servers script as a child process and talks to it by lines. The constructor blocks
 * until the script's first line, which announces the ports and the CA file; without a valid one
 * the ports stay 0, and IsRunning answers from the router's port. After that, Command pairs each
 * line written with the next line read.
 */
#include "tests/support/DemoServers.h"

#include "tests/support/BuildPaths.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace tulk::test {

namespace {

// The network server makes its certificates with openssl first, which on a
// busy machine takes a while.
constexpr int kStartMs = 120000;
constexpr int kAnswerMs = 10000;

} // namespace

DemoServers::DemoServers(const std::filesystem::path& home)
    : m_home(home),
      m_process(std::make_unique<ChildProcess>(std::vector<std::string>{
          "bash", std::string(BuildPath("SOURCE_DIR")) + "/scripts/demo-servers", BuildPath("BINARY_DIR"),
          home.string()}))
{
    std::string line;
    if (!m_process->IsStarted() || !m_process->ReadLine(line, kStartMs))
        return;
    std::istringstream words(line);
    std::string ready;
    unsigned http = 0;
    unsigned https = 0;
    unsigned router = 0;
    // "READY 8080 8443 9000 /tmp/ca.pem" gives the three ports in this order and the path, which
    // ends at the first white space. The ports are stored only when all five words were read.
    if (words >> ready >> http >> https >> router >> m_caPath && ready == "READY") {
        m_httpPort = http;
        m_httpsPort = https;
        m_routerPort = router;
    }
}

DemoServers::~DemoServers() = default;

std::string DemoServers::HttpsUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::string DemoServers::HttpUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_httpPort) + path;
}

std::string DemoServers::Command(const std::string& line)
{
    std::string answer;
    // A failed write and an ended output give the same answer as a wait that ran out.
    if (!m_process->WriteLine(line) || !m_process->ReadLine(answer, kAnswerMs))
        return "timeout";
    return answer;
}

bool DemoServers::Stop()
{
    return m_process->Stop();
}

pid_t DemoServers::RouterPid() const
{
    // The router is the script's child whose program is the rig's router.
    std::ifstream children("/proc/" + std::to_string(m_process->GetPid()) + "/task/" +
                           std::to_string(m_process->GetPid()) + "/children");
    pid_t child = 0;
    while (children >> child) {
        std::ifstream command("/proc/" + std::to_string(child) + "/cmdline");
        std::string program;
        // The arguments in cmdline are separated by NUL bytes, so reading up to the first one
        // gives the program alone.
        std::getline(command, program, '\0');
        if (program == BuildPath("PEER_ROUTER"))
            return child;
    }
    return 0;
}

} // namespace tulk::test
