#pragma once

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tulk::test {

// The demo's test servers as scripts/run starts them (scripts/demo-servers):
// the loopback network server keeping its state in the home, and the relay
// router, both logging into the home's "test-servers" folder. Commands go to
// the network server, one line each, each answered by one line; the servers
// stop with the object.
class DemoServers {
public:
    explicit DemoServers(const std::filesystem::path& home);
    ~DemoServers();
    DemoServers(const DemoServers&) = delete;
    DemoServers& operator=(const DemoServers&) = delete;

    bool IsRunning() const { return m_routerPort != 0; }
    std::string HttpsUrl(const std::string& path) const;
    std::string HttpUrl(const std::string& path) const;
    const std::string& CaPath() const { return m_caPath; }
    unsigned HttpPort() const { return m_httpPort; }
    unsigned HttpsPort() const { return m_httpsPort; }
    unsigned RouterPort() const { return m_routerPort; }
    // The servers' folder in the home: their logs and the network's state.
    std::filesystem::path Folder() const { return m_home / "test-servers"; }
    // The network server's answer; "timeout" when none came in time.
    std::string Command(const std::string& line);
    // Ends their input and waits (bounded): true when they stopped cleanly.
    bool Stop();
    pid_t RouterPid() const;

private:
    std::filesystem::path m_home;
    std::unique_ptr<ChildProcess> m_process;
    unsigned m_httpPort = 0;
    unsigned m_httpsPort = 0;
    unsigned m_routerPort = 0;
    std::string m_caPath;
};

} // namespace tulk::test
