/*
 * Follows a sign-in through the loss of its router and back. A Switchboard on the loopback network
 * plays the router, and the test server hands its port to whoever signs in. When its connections
 * close, the fixture's event handler turns the lost home proxy into a routing failure; with the
 * NetworkStatusWorker running, StartAutoReconnect follows, and Reconnector starts a second
 * LoginController. OnlineCounter sees both runs, so its value tells them apart.
 */
#include "tests/netcore/SignInFixture.h"

#include "core/live/LiveEvent.h"
#include "netcore/signin/ILoginControllerProgressCallback.h"
#include "netcore/signin/LoginController.h"
#include "netcore/signin/NetworkStatusWorker.h"
#include "netcore/requests/OnlineStatus.h"
#include "relay/Switchboard.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <thread>
#include <netinet/in.h>

namespace tulk::test {
namespace router_restart_test {

const std::string kAlice = "A11CE000000000000000000000000001";

// Counts the sign-ins that reached state 3.
class OnlineCounter : public ILoginControllerProgressCallback {
public:
    void OnLoginStateChanged(int state) override { online += state == 3 ? 1 : 0; }
    bool OnUpdateOffered(const std::string&, int) override { return false; }
    void OnLoginRejected(int, bool) override {}
    void OnLoginError(const std::string&, bool) override {}
    void OnLoginFinished() override {}
    void OnFatalError(const std::string&, bool) override {}
    // Atomic because the test thread polls it while a controller is reporting.
    std::atomic<int> online {0};
};

// What the main frame does on START_AUTO_RECONNECT: a new controller in retry
// mode, without errors shown.
class Reconnector {
public:
    Reconnector(CLiveEvent& event, ILoginControllerProgressCallback& callback, ISignInCore& core)
        : m_event(event), m_callback(callback), m_core(core)
    {
        // Subscribed before the thread starts, so an event fired right after construction is
        // already queued for it. The 1 is the message number under which the event arrives; the
        // destructor uses 2 to end the loop.
        m_cookie = m_event.SubscribeQueue(&m_queue, 1);
        // Started in the body and not in the initializer list: the thread uses m_controllers,
        // which is declared after m_thread and would not be constructed yet.
        m_thread = std::thread([this] {
            std::uint32_t message = 0;
            ArgList delivery;
            while (m_queue.Wait(&message, &delivery, PPL_INFINITE) == 1 && message == 1) {
                // The delivery only announces the event; its second value is the cookie under
                // which the argument list is fetched. The values in the list are not needed, but
                // the list must still be released.
                if (ArgList* const args = m_event.PopArgs(delivery.Get<std::uint32_t>(1)))
                    args->Release();
                delivery.Release();
                delivery = ArgList();
                auto controller = MakeRefCounted<LoginController>(&m_core);
                controller->SetProgressCallback(&m_callback);
                // Only a controller that started is kept, so the destructor cancels and joins
                // nothing else.
                if (controller->Start(false, true))
                    m_controllers.push_back(controller);
            }
            delivery.Release();
        });
    }
    ~Reconnector()
    {
        (void)m_event.Unsubscribe(m_cookie);
        // By now no new event can arrive, and message 2 ends the loop. Once the thread is joined,
        // m_controllers belongs to this thread alone and needs no lock.
        m_queue.PostEmpty(2);
        m_thread.join();
        for (auto& controller : m_controllers)
            controller->CancelAndJoin();
    }

private:
    CLiveEvent& m_event;
    ILoginControllerProgressCallback& m_callback;
    ISignInCore& m_core;
    ArgListQueue m_queue;
    std::uint32_t m_cookie = 0;
    std::thread m_thread;
    std::vector<RefPtr<LoginController>> m_controllers;
};

class RouterRestartTest : public SignInTest {};

TEST_F(RouterRestartTest, ALostRouterLeadsToARetryRunThatSignsInAgain)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    // Port 0 lets the system choose a free port, which is read back below and passed to the
    // server.
    ASSERT_EQ(router.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
    std::uint16_t routerPort = 0;
    ASSERT_TRUE(router.GetListenPort(routerPort));
    ASSERT_EQ(Server().Command("login_proxy " + std::to_string(routerPort)), "ok");
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"Username", "alice"},
                                      {"Password", "wonderland"}, {"ClientGUID", kAlice.c_str()}})
        m_app->UserSettings()->SetString(name, value, true);
    Core().SetProperty("ClientGUID", kAlice);

    NetworkStatusWorker worker;
    ASSERT_EQ(worker.Start(&Core()), 1);
    const auto counter = MakeRefCounted<OnlineCounter>();
    {
        // The inner block ends the reconnector, and with it the controllers it started, while
        // worker, counter and router still exist.
        Reconnector reconnector(*m_app->GetEvent(NetEvent::StartAutoReconnect), *counter, Core());
        const auto first = MakeRefCounted<LoginController>(&Core());
        first->SetProgressCallback(counter.get());
        ASSERT_TRUE(first->Start(true, false));
        ASSERT_TRUE(WaitFor([&] { return router.IsClientAnnounced(kAlice) == SwitchboardResult::NoError; }));
        EXPECT_EQ(counter->online, 1);
        EXPECT_EQ(m_app->Setting("OnlineStatus"), "0001");
        // The first run is over before the router is lost, so the second count can only come from
        // the retry.
        first->CancelAndJoin();

        // The router goes away; the core hears it lose its home proxy.
        router.CloseAllConnections();
        ASSERT_TRUE(WaitFor([&] { return counter->online == 2; }));
        // Only the connections were closed. The listener still runs on the same port, so the retry
        // is announced at the same router.
        EXPECT_TRUE(WaitFor([&] { return router.IsClientAnnounced(kAlice) == SwitchboardResult::NoError; }));
        EXPECT_EQ(m_app->Setting("OnlineStatus"), "0001");
        EXPECT_TRUE(Core().IsOnline());
        // One ClientLogin for each run; a third would mean that the loss started more than one
        // retry.
        EXPECT_EQ(RequestCount("ClientLogin"), 2);
    }
    worker.Stop();
    (void)router.StopListener();
}

} // namespace router_restart_test
} // namespace tulk::test
