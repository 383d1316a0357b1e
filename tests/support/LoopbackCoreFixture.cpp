/*
 * Runs a network core against a loopback server. The server process is started once for the suite
 * and outlives the single test, while SetUp and TearDown start and shut down a fresh core around
 * each one.
 */
#include "tests/support/LoopbackCoreFixture.h"

#include "core/live/RefCounted.h"
#include "core/threads/Clock.h"
#include "netcore/VadroNetCore.h"
#include "netcore/directory/EndpointTable.h"
#include "tests/support/CoreDirectory.h"
#include "tests/support/NullNetCore.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

namespace tulk::test {

std::unique_ptr<LoopbackServer> LoopbackCoreFixture::s_server;

void LoopbackCoreFixture::SetUpTestSuite()
{
    s_server = std::make_unique<LoopbackServer>();
}

void LoopbackCoreFixture::TearDownTestSuite()
{
    s_server.reset();
}

void LoopbackCoreFixture::SetUp()
{
    DispatchFixture::SetUp();
    ASSERT_TRUE(s_server && s_server->IsRunning()) << "the loopback server did not start";
    // The server keeps its settings between tests, so what one test switched on would reach the
    // next without these commands.
    for (const char* line : {"fault none", "put_reply", "clear", "profile_reset", "hosted_reset", "find_reset",
                             "directory plain"})
        Command(line);
    GetEndpointTable().Clear();
    auto handler = MakeRefCounted<NullEventHandler>();
    auto database = MakeRefCounted<NullDatabase>();
    ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), Clock::Real(), &m_core), VNC_OK);
    m_core->SetListenAddress(INADDR_LOOPBACK);
    ASSERT_TRUE(FetchCoreDirectory(m_core, s_server->CaPath(), s_server->HttpsUrl("/directory")));
}

void LoopbackCoreFixture::TearDown()
{
    (void)VadroNetCore::Shutdown();
    // The core is gone after Shutdown, and Core() dereferences this pointer without a check.
    m_core = nullptr;
    DispatchFixture::TearDown();
}

void LoopbackCoreFixture::Command(const std::string& line)
{
    ASSERT_EQ(s_server->Command(line), "ok") << line;
}

std::string LoopbackCoreFixture::Recorded(const std::string& element, const std::string& field)
{
    // An answer that is not a number, such as "timeout", makes stoi throw.
    const int count = std::stoi(s_server->Command("count"));
    // Walks back from the newest request, so the first match is the element's latest.
    for (int index = count - 1; index >= 0; --index) {
        if (s_server->Recorded(index, "element") == element)
            return s_server->Recorded(index, field);
    }
    return "none";
}

} // namespace tulk::test
