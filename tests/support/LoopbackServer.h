#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

#include <memory>
#include <string>

namespace tulk::test {

// The loopback stand-in for the network's servers (loopback_server.py),
// started on 127.0.0.1 on ports the system picks, with a test CA made for
// this run. Commands go to its standard input, one line each, and each
// answers one line; the server stops with the object.
class LoopbackServer {
public:
    // Starts the server and waits (bounded) until it listens; a test that
    // uses it checks IsRunning.
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool IsRunning() const { return m_httpPort != 0; }

    // "http://127.0.0.1:<port><path>" and the same for https.
    std::string HttpUrl(const std::string& path) const;
    std::string HttpsUrl(const std::string& path) const;
    // The CA that signed the server's certificate, and one that did not.
    std::string CaPath() const;
    std::string OtherCaPath() const;

    // Sends one command and returns its answer line ("ok", a value, "none",
    // or "error ..."); "timeout" when the server did not answer in time.
    std::string Command(const std::string& line);
    // Command for a field of a recorded request (-1 the last).
    std::string Recorded(int index, const std::string& field);

private:
    TempHome m_folder{false};
    std::unique_ptr<ChildProcess> m_process;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

} // namespace tulk::test
