#include "tests/netcore/NetCoreFixture.h"

#include "netcore/EndpointTable.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>

namespace tulk::test {

std::unique_ptr<LoopbackServer> NetCoreTest::s_server;

class LogCapture::Handler : public ILogOutHandler {
public:
    void Write(const char* text, PPL_LogLevel) override
    {
        const std::lock_guard lock(mutex);
        lines.emplace_back(text);
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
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
    const std::lock_guard lock(handler->mutex);
    return handler->lines;
}

bool LogCapture::Contains(const std::string& text) const
{
    const auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void ServerReplies::OnResponse(MixinRefCountedImpl<csm::message>*, MixinRefCountedImpl<csm::message>* reply)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(VNC_OK);
    m_replies.emplace_back(reply);
    m_changed.notify_all();
}

void ServerReplies::OnError(MixinRefCountedImpl<csm::message>*, VNCResult result)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(result);
    m_changed.notify_all();
}

bool ServerReplies::WaitForCount(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_results.size() >= count; });
}

std::vector<VNCResult> ServerReplies::Results() const
{
    const std::lock_guard lock(m_mutex);
    return m_results;
}

std::vector<RefPtr<MixinRefCountedImpl<csm::message>>> ServerReplies::Replies() const
{
    const std::lock_guard lock(m_mutex);
    return m_replies;
}

void DirectoryReplies::OnDirectoryFetched(const DirectoryResult& result)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(VNC_OK);
    m_last = result;
    m_changed.notify_all();
}

void DirectoryReplies::OnDirectoryFailed(VNCResult result)
{
    const std::lock_guard lock(m_mutex);
    m_results.push_back(result);
    m_changed.notify_all();
}

bool DirectoryReplies::WaitForCount(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_results.size() >= count; });
}

std::vector<VNCResult> DirectoryReplies::Results() const
{
    const std::lock_guard lock(m_mutex);
    return m_results;
}

DirectoryResult DirectoryReplies::Last() const
{
    const std::lock_guard lock(m_mutex);
    return m_last;
}

VNCResult CoreServerExchange::Exchange(const csm::message& request, csm::message& reply)
{
    // The envelope borrows the caller's request part for the exchange.
    auto envelope = RefPtr<MixinRefCountedImpl<csm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<csm::message>>);
    envelope->request.reset(request.request.get());
    const auto replies = MakeRefCounted<ServerReplies>();
    VNCResult result = GetVadroNetCore()->SendServerMessage(envelope.get(), replies.get());
    if (result == VNC_OK)
        result = replies->WaitForCount(1) ? replies->Results().front() : VNC_Error;
    (void)envelope->request.release();
    if (result == VNC_OK) {
        auto answer = replies->Replies().front();
        reply.request = std::move(answer->request);
        reply.response = std::move(answer->response);
    }
    return result;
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
    CurlHandlePool::SetLimits({});
}

void NetCoreTest::StartCore(Clock& clock)
{
    auto handler = MakeRefCounted<NullEventHandler>();
    auto database = MakeRefCounted<NullDatabase>();
    ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), clock), VNC_OK);
    Core().SetProperty("Version", "2.0.0.1");
    Core().SetProperty("CertificatePath", Server().CaPath());
    Core().SetProperty("NetworkDirectoryURL", Server().HttpsUrl("/directory"));
}

VNCResult NetCoreTest::LoadDirectory(const std::string& variant)
{
    if (Server().Command("directory " + variant) != "ok")
        return VNC_Error;
    const auto replies = MakeRefCounted<DirectoryReplies>();
    if (Core().FetchNetworkDirectory(replies.get()) != VNC_OK || !replies->WaitForCount(1))
        return VNC_Error;
    return replies->Results().front();
}

} // namespace tulk::test
