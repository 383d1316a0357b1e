/*
 * Gives network core tests one loopback server per suite and a new core per test, and lets a test
 * read what was logged. SetUp puts the server, the endpoint table and the transfer limits into a
 * known state, StartCore then brings the core up against that server, and TearDown shuts it down
 * and restores the default limits. Log capture works by swapping the log's handler for its own and
 * putting the previous one back on destruction, so captures have to end in the reverse order of
 * their start.
 */
#include "tests/netcore/NetCoreFixture.h"

#include "netcore/directory/EndpointTable.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>

namespace tulk::test {

std::unique_ptr<LoopbackServer> NetCoreTest::s_server;

// Lines and levels run in parallel: entry i of one belongs to entry i of the other, which holds
// because both are appended under one lock.
class LogCapture::Handler : public ILogOutHandler {
public:
    void Write(const char* text, PPL_LogLevel level) override
    {
        const std::lock_guard lock(mutex);
        lines.emplace_back(text);
        levels.push_back(level);
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<PPL_LogLevel> levels;
};

LogCapture::LogCapture()
    : m_previous(PPL_GetLog().Handler()), m_handler(RefPtr<ILogOutHandler>::Adopt(new RefCountImpl<Handler>))
{
    PPL_GetLog().SetHandler(m_handler.get());
}

LogCapture::~LogCapture()
{
    PPL_GetLog().SetHandler(m_previous.get());
}

std::vector<std::string> LogCapture::Lines() const
{
    const auto* handler = static_cast<const Handler*>(m_handler.get());
    // The copy is made under the lock, since another thread may be logging and growing the vector
    // meanwhile.
    const std::lock_guard lock(handler->mutex);
    return handler->lines;
}

bool LogCapture::ContainsAt(const std::string& text, PPL_LogLevel level) const
{
    const auto* handler = static_cast<const Handler*>(m_handler.get());
    const std::lock_guard lock(handler->mutex);
    for (std::size_t i = 0; i < handler->lines.size(); ++i) {
        if (handler->levels[i] == level && handler->lines[i].find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool LogCapture::Contains(const std::string& text) const
{
    const auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void NetCoreTest::SetUpTestSuite()
{
    s_server = std::make_unique<LoopbackServer>();
}

void NetCoreTest::TearDownTestSuite()
{
    s_server.reset();
}

void NetCoreTest::SetUp()
{
    ASSERT_TRUE(s_server && s_server->IsRunning()) << "the loopback server did not start";
    ASSERT_EQ(Server().Command("directory endpoints"), "ok");
    ASSERT_EQ(Server().Command("fault none"), "ok");
    ASSERT_EQ(Server().Command("put_reply"), "ok");
    ASSERT_EQ(Server().Command("clear"), "ok");
    GetEndpointTable().Clear(); // no endpoint of an earlier suite's server
    // Short enough that the stall cases end in a second or two.
    CurlHandlePool::SetLimits({.transferSeconds = 2, .connectSeconds = 5, .stallSeconds = 1});
}

void NetCoreTest::TearDown()
{
    (void)VadroNetCore::Shutdown();
    // Shutdown ended the core this pointed to, so the address must not outlive it.
    m_core = nullptr;
    CurlHandlePool::SetLimits({});
}

void NetCoreTest::StartCore(Clock& clock)
{
    auto handler = MakeRefCounted<NullEventHandler>();
    auto database = MakeRefCounted<NullDatabase>();
    ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), clock, &m_core), VNC_OK);
    Core().SetProperty("Version", "2.0.0.1");
    Core().SetProperty("CertificatePath", Server().CaPath());
    Core().SetProperty("NetworkDirectoryURL", Server().HttpsUrl("/directory"));
}

VNCResult NetCoreTest::LoadDirectory(const std::string& variant)
{
    // The variant has to be chosen before the fetch, as it decides what the server will answer.
    if (Server().Command("directory " + variant) != "ok")
        return VNC_Error;
    const auto replies = MakeRefCounted<DirectoryReplies>();
    // The result arrives through the replies object, so a successful start of the fetch is
    // followed by a wait for it.
    if (Core().FetchNetworkDirectory(replies.get()) != VNC_OK || !replies->WaitForCount(1))
        return VNC_Error;
    return replies->Results().front();
}

} // namespace tulk::test
