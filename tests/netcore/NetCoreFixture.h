#pragma once

#include "core/runtime/Log.h"
#include "core/live/RefCounted.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CsmMessage.h"
#include "tests/support/CoreServerExchange.h"
#include "tests/support/DirectoryReplies.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/NullNetCore.h"
#include "tests/support/ServerReplies.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tulk::test {

// Keeps every log line, for tests that look for a line or for the absence
// of a secret.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    // True when some line contains the text.
    bool Contains(const std::string& text) const;
    // The same for lines written at that level.
    bool ContainsAt(const std::string& text, PPL_LogLevel level) const;
    std::vector<std::string> Lines() const;

private:
    class Handler;
    RefPtr<ILogOutHandler> m_previous;
    RefPtr<ILogOutHandler> m_handler;
};

// A request message with one payload of kind T, ready to send.
template <class T>
RefPtr<MixinRefCountedImpl<csm::message>> MakeRequest(T** payload = nullptr)
{
    auto message = RefPtr<MixinRefCountedImpl<csm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<csm::message>>);
    message->request = std::make_unique<csm::request>();
    T& added = message->request->Add<T>();
    if (payload)
        *payload = &added;
    return message;
}

// One loopback server for every test of a suite (its certificates take a
// moment to make), and a core started for each test with the server's CA,
// short transfer limits and the directory URL set.
class NetCoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the core (on `clock`) with the test's properties.
    void StartCore(Clock& clock = Clock::Real());
    // Fetches the directory of the given variant through the core; its result.
    VNCResult LoadDirectory(const std::string& variant);

    static LoopbackServer& Server() { return *s_server; }
    VadroNetCore& Core() { return *m_core; }

    static std::unique_ptr<LoopbackServer> s_server;
    // The core a test started (Startup's `made`), until TearDown shuts it down.
    VadroNetCore* m_core = nullptr;
};

} // namespace tulk::test
