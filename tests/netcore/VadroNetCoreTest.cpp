#include "netcore/VadroNetCore.h"

#include "core/live/LiveDataSink.h"
#include "core/threads/PPL_Lock.h"
#include "core/threads/PPL_ThreadPool.h"
#include "core/threads/ThreadWorkItem.h"
#include "netcore/directory/DownloadUrlToSink.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/AccountMessages.h"
#include "relay/Switchboard.h"
#include "tests/netcore/NetCoreFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

class VadroNetCoreTest : public NetCoreTest {
protected:
    // Outlives the core, which TearDown shuts down.
    FakeClock m_clock;
};

// Records the order and thread of the items that ran.
struct RunLog {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

class RecordingItem : public ThreadWorkItem {
public:
    RecordingItem(RunLog& log, int id) : m_log(log), m_id(id) {}
    void Run() override
    {
        const std::lock_guard lock(m_log.mutex);
        m_log.order.push_back(m_id);
        m_log.threads.push_back(std::this_thread::get_id());
    }

private:
    RunLog& m_log;
    int m_id;
};

// Names of this process's threads, as the system keeps them.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (const dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    closedir(tasks);
    return names;
}

TEST_F(VadroNetCoreTest, PropertiesAreCaseSensitiveTextsWithDefaults)
{
    StartCore();
    std::string value;
    const std::pair<const char*, const char*> defaults[] = {
        {"MaxRouterReconnectAttempt", "4"}, {"RouterReconnectInterval", "5"},
        {"RouterPingFrequency", "60"}, {"IsFirewalled", "0"}};
    for (const auto& [name, expected] : defaults) {
        ASSERT_TRUE(Core().GetRequiredProperty(name, value, true)) << name;
        EXPECT_EQ(value, expected) << name;
    }
    // The core's relay delivers to its own client only, forwards nothing for
    // others and keeps each connection a member announces itself on.
    EXPECT_TRUE(Core().GetSwitchboard().HasOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints));
    EXPECT_FALSE(Core().GetSwitchboard().HasOptionBits(Switchboard::kForwardForOthers));
    Core().SetProperty("ClientGUID", "first");
    Core().SetProperty("ClientGUID", "second");
    Core().SetPropertyInt("Offset", -5);
    ASSERT_TRUE(Core().GetRequiredProperty("ClientGUID", value, true));
    EXPECT_EQ(value, "second");
    // The relay takes the latest id as its only own client.
    std::set<std::string> ownClients;
    Core().GetSwitchboard().GetLocalClients(ownClients);
    EXPECT_EQ(ownClients, std::set<std::string>{"second"});
    ASSERT_TRUE(Core().GetRequiredProperty("Offset", value, true));
    EXPECT_EQ(value, "-5");

    LogCapture log;
    value = "kept";
    EXPECT_FALSE(Core().GetRequiredProperty("clientguid", value, false));
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(Core().GetRequiredProperty("clientguid", value, true));
    EXPECT_TRUE(log.Contains("Required property: clientguid not found!"));
}

TEST_F(VadroNetCoreTest, StartAndShutDownOnce)
{
    LogCapture log;
    StartCore();
    EXPECT_TRUE(log.Contains("VadroNetCore starting up..."));
    ASSERT_NE(Core().GetLock(), nullptr);
    EXPECT_EQ(VadroNetCore::Startup(nullptr, nullptr, NoPeerRequests()), VNC_AlreadyRunning);
    // The system keeps 15 bytes of a name; each thread names itself once it runs.
    for (const char* name : {"VadroNet Timer", "ServerConnectio", "ClientWorkPool"}) {
        EXPECT_TRUE(WaitFor([&] {
            const auto names = ThreadNames();
            return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(name, 0) == 0; });
        })) << name;
    }
    EXPECT_EQ(VadroNetCore::Shutdown(), VNC_OK);
    EXPECT_TRUE(log.Contains("VadroNetCore shutting down..."));
    EXPECT_FALSE(SendServerMessage(std::make_unique<csm::message>(), nullptr))
        << "the core no longer takes the send functions' requests";
    EXPECT_EQ(VadroNetCore::Shutdown(), VNC_NotRunning);
}

TEST_F(VadroNetCoreTest, BatchRunsItsItemsInOrderOnOneThreadAfterSubmit)
{
    StartCore();
    RunLog log;
    EXPECT_EQ(Core().SubmitServerBatch(), VNC_NotRunning);
    ASSERT_EQ(Core().BeginServerBatch(), VNC_OK);
    EXPECT_EQ(Core().BeginServerBatch(), VNC_AlreadyRunning);
    {
        PPL_AutoLock guard(Core().GetLock()); // queued by callers that hold it
        for (int id = 1; id <= 3; ++id)
            ASSERT_EQ(Core().QueueServerWork(new RecordingItem(log, id)), VNC_OK);
    }
    const auto replies = MakeRefCounted<ServerReplies>();
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), replies.get()), VNC_OK);
    {
        const std::lock_guard lock(log.mutex);
        EXPECT_TRUE(log.order.empty()); // held in the batch
    }
    EXPECT_TRUE(replies->Results().empty());
    ASSERT_EQ(Core().SubmitServerBatch(), VNC_OK);
    ASSERT_TRUE(replies->WaitForCount(1));
    const std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::count(log.threads.begin(), log.threads.end(), log.threads.front()), 3);
    EXPECT_EQ(Core().SubmitServerBatch(), VNC_NotRunning);
}

TEST_F(VadroNetCoreTest, ServerRequestsReachTheirHandler)
{
    StartCore();
    ASSERT_EQ(LoadDirectory("plain"), VNC_OK);
    const auto replies = MakeRefCounted<ServerReplies>();
    csm::ClientLogin* login = nullptr;
    const auto request = MakeRequest<csm::ClientLogin>(&login);
    login->Username = "bob";
    login->Password = "builder";
    ASSERT_EQ(Core().SendServerMessage(request.get(), replies.get()), VNC_OK);
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogin>().get(), replies.get()), VNC_OK);
    ASSERT_TRUE(replies->WaitForCount(2));
    const auto results = replies->Results();
    EXPECT_EQ(results, (std::vector<VNCResult>{VNC_OK, VNC_OK}));
    // Whichever came first, one reply signs Bob in and the other is refused.
    int signedIn = 0;
    for (const auto& reply : replies->Replies())
        signedIn += reply->response && reply->response->Get<csm::ClientLoginResponse>() ? 1 : 0;
    EXPECT_EQ(signedIn, 1);
    // Without a handler the request still goes out.
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), nullptr), VNC_OK);
    EXPECT_TRUE(WaitFor([&] { return Server().Recorded(-1, "element") == "ClientLogoff"; }));
}

TEST_F(VadroNetCoreTest, ShutdownStopsTransfersInFlightAndNothingRunsAfterIt)
{
    StartCore();
    ASSERT_EQ(LoadDirectory("plain"), VNC_OK);
    CurlHandlePool::SetLimits({.transferSeconds = 600, .connectSeconds = 5, .stallSeconds = 600});
    ASSERT_EQ(Server().Command("fault delay 600"), "ok");
    ASSERT_EQ(Server().Command("clear"), "ok");
    const auto replies = MakeRefCounted<ServerReplies>();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), replies.get()), VNC_OK);
    // Two pool threads at most: two requests wait at the server, one in the queue.
    ASSERT_TRUE(WaitFor([&] { return Server().Command("count") == "2"; }));
    EXPECT_EQ(Core().GetServerPool().GetThreadCount(), 2);
    // And a download of the application's own, from a server that stalls.
    std::atomic<int> download{-100};
    std::jthread downloader([&] {
        auto sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
        download = DownloadUrlToSink(Server().HttpsUrl("/stall"), sink.get(), nullptr);
    });
    ASSERT_TRUE(WaitFor([&] { return Server().Command("count") == "3"; }));

    ASSERT_EQ(VadroNetCore::Shutdown(), VNC_OK);
    EXPECT_EQ(replies->Results(), (std::vector<VNCResult>{VNC_Aborted, VNC_Aborted}));
    downloader.join();
    EXPECT_EQ(download, VNC_Aborted);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(replies->Results().size(), 2u); // the queued one never ran
    EXPECT_EQ(Server().Command("count"), "3");
}

TEST_F(VadroNetCoreTest, ServerPoolGrowsToTwoAndShrinksWhenIdle)
{
    StartCore(m_clock);
    ASSERT_EQ(LoadDirectory("plain"), VNC_OK);
    // The directory's reply comes before its item has finished: a request
    // sent at once would find the thread busy and grow the pool early.
    ASSERT_TRUE(WaitFor([&] { return Core().GetServerPool().GetIdleThreadCount() == 1; }));
    ASSERT_EQ(Core().GetServerPool().GetThreadCount(), 1);
    ASSERT_EQ(Server().Command("fault delay 0.5"), "ok");
    const auto replies = MakeRefCounted<ServerReplies>();
    // The second request comes while the only thread is busy with the
    // first (the server holds each reply half a second), so the pool grows.
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), replies.get()), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return Core().GetServerPool().GetIdleThreadCount() == 0; }));
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), replies.get()), VNC_OK);
    ASSERT_TRUE(replies->WaitForCount(2));
    EXPECT_EQ(Core().GetServerPool().GetThreadCount(), 2);
    ASSERT_TRUE(WaitFor([&] { return Core().GetServerPool().GetIdleThreadCount() == 2; }));

    // Idle past ten seconds: the next wake-up lets the extra thread go.
    m_clock.Advance(std::chrono::seconds(11));
    RunLog log;
    {
        PPL_AutoLock guard(Core().GetLock());
        ASSERT_EQ(Core().QueueServerWork(new RecordingItem(log, 1)), VNC_OK);
    }
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard lock(log.mutex);
        return log.order.size() == 1;
    }));
    EXPECT_TRUE(WaitFor([&] { return Core().GetServerPool().GetThreadCount() == 1; }));
}

// Waits until the test lets every item go.
class GateItem : public ThreadWorkItem {
public:
    explicit GateItem(std::shared_future<void> open) : m_open(std::move(open)) {}
    void Run() override { m_open.wait(); }

private:
    std::shared_future<void> m_open;
};

TEST_F(VadroNetCoreTest, ClientPoolGrowsToTwentyFiveThreads)
{
    StartCore();
    std::promise<void> gate;
    const std::shared_future<void> open = gate.get_future().share();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Core().GetClientPool().Submit(std::make_unique<GateItem>(open)), nullptr);
    EXPECT_EQ(Core().GetClientPool().GetThreadCount(), 25);
    gate.set_value(); // before any check could end the test: the shut-down joins the items
}

} // namespace
} // namespace tulk::test
