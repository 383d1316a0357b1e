#include "tests/support/LoopbackServer.h"

#include "tests/support/BuildPaths.h"

#include <cstdio>

namespace tulk::test {

namespace {

// Making the keys and certificates with openssl takes a moment, and on a
// machine busy with sanitized tests over half a minute; a server that is not
// up by then is broken.
constexpr int kStartMs = 90000;
constexpr int kAnswerMs = 10000;

} // namespace

LoopbackServer::LoopbackServer()
    : m_process(std::make_unique<ChildProcess>(
          std::vector<std::string>{"python3", BuildPath("LOOPBACK_SERVER"), m_folder.path().string()}))
{
    std::string line;
    if (!m_process->IsStarted() || !m_process->ReadLine(line, kStartMs))
        return;
    int http = 0;
    int https = 0;
    if (std::sscanf(line.c_str(), "READY %d %d", &http, &https) == 2) {
        m_httpPort = http;
        m_httpsPort = https;
    }
}

// Stalled requests sleep on daemon threads; the process ends anyway at the
// end of its input, and is killed when it does not within the bound.
LoopbackServer::~LoopbackServer() = default;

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
    std::string answer;
    if (!m_process->WriteLine(line) || !m_process->ReadLine(answer, kAnswerMs))
        return "timeout";
    return answer;
}

std::string LoopbackServer::Recorded(int index, const std::string& field)
{
    return Command("get " + std::to_string(index) + " " + field);
}

} // namespace tulk::test
