#pragma once

#include "tests/support/DispatchFixture.h"
#include "tests/support/LoopbackServer.h"

#include <memory>
#include <string>

class VadroNetCore;

namespace tulk::test {

// A real profile's database dispatcher and a network core that reaches the
// loopback server (one server for the suite, its switches reset for each
// test) without signing in: server requests go out and come back as the
// program's do.
class LoopbackCoreFixture : public DispatchFixture {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A command to the server that must answer "ok".
    static void Command(const std::string& line);
    // The recorded field of the last request of the element; "none" without one.
    static std::string Recorded(const std::string& element, const std::string& field);

    // The core SetUp started, until TearDown.
    VadroNetCore& Core() { return *m_core; }

    static std::unique_ptr<LoopbackServer> s_server;

private:
    VadroNetCore* m_core = nullptr;
};

} // namespace tulk::test
