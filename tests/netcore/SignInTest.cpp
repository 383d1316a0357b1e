/*
 * Drives the sign-in path from both ends against a loopback server. The controller tests start a
 * LoginController run, block until its recorder has seen the finished report, and then compare the
 * recorded lines with the stored settings and with the requests the server noted. The reply tests
 * go round the transport: they parse XML text into messages, hand these to the response handler or
 * to ProcessActions, and read the effects from the fake application's settings, calls and events
 * and from the databases. A run works on its own thread, so results are read after a wait or
 * polled for. A few table-driven tests check version comparison, inbox types and image file names
 * without a run.
 */
#include "tests/netcore/SignInFixture.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/xml/XmlDocument.h"
#include "database/search/SignatureFrontEnd.h"
#include "netcore/signin/DirectorySettings.h"
#include "netcore/signin/ILoginControllerProgressCallback.h"
#include "netcore/requests/InboxTypeChecks.h"
#include "netcore/signin/ListenPort.h"
#include "netcore/signin/LoginController.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/RosterMessages.h"
#include "protocol/UploadCapacityMessages.h"
#include "relay/Switchboard.h"
#include "tests/support/FakeClock.h"
#include "tests/support/WaitFor.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace tulk::test {
namespace sign_in_test {

// The sign-in tests expect this id as the stored ClientGUID afterwards, so it has to match what
// the loopback server hands out.
const std::string kAlice = "A11CE000000000000000000000000001";
// A well-formed client id. The action test shows that the same id with "extra" appended is
// refused, and the identity test expects the server to name this peer peer0123.
const std::string kPeer = "0123456789ABCDEF0123456789ABCDEF";

// What a sign-in run reported, in order, as short lines.
class RecordingCallback : public ILoginControllerProgressCallback {
public:
    // Attempts counts the exact text "state 1", so the wording here and there must change
    // together.
    void OnLoginStateChanged(int state) override { Add("state " + std::to_string(state)); }
    bool OnUpdateOffered(const std::string& url, int kind) override
    {
        // Keeps the URL from its last slash on, so the line does not depend on the server's
        // address: a URL ending in "/update" with kind 2 gives "update 2 /update". The URL must
        // contain a slash, since substr throws when rfind finds none.
        Add("update " + std::to_string(kind) + " " + url.substr(url.rfind('/')));
        // Declines the offer. In the required-update test the run then goes to state 0 without
        // sending a ClientLogin.
        return false;
    }
    void OnLoginRejected(int code, bool show) override { Add("rejected " + std::to_string(code) + (show ? " shown" : "")); }
    void OnLoginError(const std::string& text, bool) override { Add("error " + text); }
    void OnLoginFinished() override
    {
        // Add locks m_mutex itself, and the mutex is not recursive, so it has to be called before
        // the lock below. The order also means that a thread released by m_finished already finds
        // "finished" among the lines.
        Add("finished");
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    void OnFatalError(const std::string& text, bool go) override { Add("fatal " + text + (go ? " go" : " stop")); }

    // Returns false when kWaitMs passes first. The predicate covers a run that finished before the
    // wait began, as well as wake-ups caused by other lines.
    bool WaitFinished()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_finished; });
    }
    // Hands out a copy made under the lock, because the run may still be appending from its own
    // thread.
    std::vector<std::string> Lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // An attempt opens by reporting state 1, so counting those lines counts attempts: one before
    // the first retry, two after it.
    int Attempts() const
    {
        int n = 0;
        for (const auto& line : Lines())
            n += line == "state 1" ? 1 : 0;
        return n;
    }

private:
    // Takes the lock itself, so a caller must not already hold m_mutex.
    void Add(std::string line)
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
        m_changed.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    // Guarded by m_mutex and not reset after a run. A second run therefore needs a fresh recorder,
    // or WaitFinished would return at once.
    bool m_finished = false;
};

// Adds to the base fixture a user with a stored name and password, and a controller whose retry
// waits follow a fake clock. Tests change the settings or the server's behaviour first and then
// call Start.
class LoginControllerTest : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // checked here before m_app is used.
        if (HasFatalFailure())
            return;
        m_app->UserSettings()->SetString("Username", "alice", true);
        (void)StoreNetworkPassword(*m_app->UserSettings(), "wonderland");
        m_app->UserSettings()->SetString("MachineGUID", "MACHINE0000000000000000000000001", true);
        m_app->UserSettings()->SetString("Version", "2.0.0.1", true);
        m_app->UserSettings()->SetString("ISOLanguage", "en", true);
        m_app->UserSettings()->SetString("ISOCountry", "US", true);
        // Starting from zero lets a test see that the run itself stored the port it listens on.
        m_app->UserSettings()->SetDWORD("ListenPort", 0, true);
        m_callback = MakeRefCounted<RecordingCallback>();
        // With the fake clock a retry delay ends when a test advances the time, not after real
        // seconds.
        m_controller = MakeRefCounted<LoginController>(&Core(), m_clock);
        m_controller->SetProgressCallback(m_callback.get());
    }
    void TearDown() override
    {
        // The run uses the core and the fake application, so it must be over before the base class
        // takes them down. The pointer is null when SetUp returned early.
        if (m_controller)
            m_controller->CancelAndJoin();
        SignInTest::TearDown();
    }

    // Declared ahead of the controller, so it is destroyed after the fixture has let go of the
    // controller built with it.
    FakeClock m_clock;
    RefPtr<RecordingCallback> m_callback;
    RefPtr<LoginController> m_controller;
};

TEST_F(LoginControllerTest, SignsInReportingEachStateAndAppliesTheReply)
{
    ASSERT_TRUE(m_controller->Start(true, false));
    // The refused call must leave the first run alone: the lines below hold a single set of
    // states.
    EXPECT_FALSE(m_controller->Start(true, false)) << "a second run while one is active";
    ASSERT_TRUE(m_callback->WaitFinished());
    EXPECT_EQ(m_callback->Lines(), (std::vector<std::string>{"state 1", "state 2", "state 3", "finished"}));

    // The ClientLogin as the server received it.
    EXPECT_EQ(RequestCount("ClientLogin"), 1);
    EXPECT_EQ(Server().Recorded(-1, "speed"), "0001");
    // The report is a list of Field=Value pairs joined by commas, but the screen resolution "0, 0"
    // has a comma of its own. Splitting on commas would give four pieces for three fields.
    EXPECT_EQ(Server().Recorded(-1, "stats"), "Windows=Unknown,ScreenResolution=0, 0,InternetExplorer=Unknown");
    // The order in which the elements were sent. ClientGUID is absent because this user has no id
    // before the first sign-in.
    EXPECT_EQ(Server().Recorded(-1, "order"),
              "MachineGUID,Version,Username,Password,InternalIPAddress,InternalPort,ExternalPort,PublicKey,Speed,"
              "ISOLanguage,ISOCountry,SubNetworkID,ProductCodeORGUID,ComponentStats");
    // The id, the proxy node and the two intervals are the server's answers written to the user's
    // settings. The listen port further down comes from the client's own search instead.
    EXPECT_EQ(m_app->Setting("ClientGUID"), kAlice);
    EXPECT_EQ(m_app->Setting("OnlineStatus"), "0001");
    EXPECT_EQ(m_app->Setting("HomeProxyNodeID"), "node-1");
    EXPECT_EQ(m_app->Number("AdRunningTime"), 30u);
    EXPECT_EQ(m_app->Number("PingUpdateFrequency"), 300u);
    EXPECT_NE(m_app->Number("ListenPort"), 0u);
    EXPECT_TRUE(Core().IsOnline());
}

// Two clients starting at once can both find a port free; the one that binds
// second must go on to another port, not sign in announcing one it cannot
// listen on.
TEST_F(LoginControllerTest, APortTakenBeforeTheListenerBindsItMovesTheSearchOn)
{
    // Turns on the gateway step, which gives the test a hook between the port check and the bind.
    m_app->UserSettings()->SetDWORD("UseUPNPPortForwarding", 1, true);
    int taken = 0;
    int blocker = -1;
    // The gateway step comes between the check and the bind: there the
    // other program takes the port.
    m_controller->SetPortMapper([&](int port, const std::string&) {
        // Only the first port offered is taken. Blocking each port in turn would leave the search
        // nothing to settle on.
        if (taken == 0) {
            taken = port;
            blocker = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in any {};
            any.sin_family = AF_INET;
            any.sin_port = htons(static_cast<std::uint16_t>(port));
            // Bound on all local addresses, so the controller's listener collides with it
            // whichever address it uses.
            any.sin_addr.s_addr = htonl(INADDR_ANY);
            EXPECT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
            EXPECT_EQ(::listen(blocker, 1), 0);
        }
        // Zero lets the run go on with this port, whereas the busy-gateway test below returns 1 to
        // turn each port down.
        return 0;
    });
    ASSERT_TRUE(m_controller->Start(true, false));
    // The mapper holds taken and blocker by reference, so the run has to be finished before this
    // function returns.
    ASSERT_TRUE(m_callback->WaitFinished());
    ::close(blocker);
    EXPECT_EQ(m_callback->Lines(), (std::vector<std::string>{"state 1", "state 2", "state 3", "finished"}));
    std::uint16_t listening = 0;
    ASSERT_TRUE(Core().GetSwitchboard().GetListenPort(listening));
    // The search moves upwards, so the port in use must lie above the one that was taken.
    EXPECT_GT(listening, taken);
    // The stored port has to be the one really bound, not the first candidate.
    EXPECT_EQ(m_app->Number("ListenPort"), listening);
}

// Signed out, the status worker takes the last session's core off line on
// its own thread; a sign-in that comes before it waits and signs in, where
// it found the core still on line and failed to listen.
TEST_F(LoginControllerTest, ASignInRightAfterASignOutWaitsForTheCoreToGoOffline)
{
    ASSERT_TRUE(m_controller->Start(true, false));
    ASSERT_TRUE(m_callback->WaitFinished());
    ASSERT_TRUE(Core().IsOnline());
    m_app->UserSettings()->SetString("OnlineStatus", "0000", false); // signed out, the worker not yet done

    // A second controller on the same core plays the new sign-in. It gets its own recorder because
    // the first one already counts as finished.
    auto again = MakeRefCounted<LoginController>(&Core(), m_clock);
    auto callback = MakeRefCounted<RecordingCallback>();
    again->SetProgressCallback(callback.get());
    ASSERT_TRUE(again->Start(true, false));
    // Stands in for the status worker. The delay gives the new run time to reach the core while it
    // is still on line, which is the case under test.
    std::thread worker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(Core().GoOffline(), VNC_OK);
    });
    // The result is kept and the thread joined before any fatal assertion. ASSERT returns from the
    // function, and destroying a thread that is still joinable terminates the process.
    const bool finished = callback->WaitFinished();
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(callback->Lines(), (std::vector<std::string>{"state 1", "state 2", "state 3", "finished"}));
    EXPECT_TRUE(Core().IsOnline());
    // TearDown joins m_controller alone, so this local controller has to be joined here, before
    // the core goes.
    again->CancelAndJoin();
}

TEST_F(LoginControllerTest, WithoutACallbackTheRunSignsInSilently)
{
    // A null callback is accepted and detaches the recorder set up by the fixture.
    m_controller->SetProgressCallback(nullptr);
    ASSERT_TRUE(m_controller->Start(true, false));
    // Without a callback there is no finished report to wait for, so the test polls the controller
    // itself.
    ASSERT_TRUE(WaitFor([&] { return !m_controller->IsRunning(); }));
    EXPECT_EQ(m_app->Setting("OnlineStatus"), "0001");
    EXPECT_TRUE(m_callback->Lines().empty());
}

TEST_F(LoginControllerTest, TheClientLoginCarriesTheSettingsAndTheReport)
{
    // Called without a controller instance: the request is built from the current application's
    // settings plus the port and address given. The 6123 passed here comes back as ExternalPort.
    const auto request = LoginController::BuildClientLoginRequest(6123, "127.0.0.1");
    std::string text;
    SaveXmlToString(*request, text);
    const auto* login = request->request->Get<csm::ClientLogin>();
    // Fatal, because the checks after it dereference the pointer.
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->Password, "wonderland") << "from the credential store";
    EXPECT_EQ(login->Speed, "0001");
    EXPECT_EQ(login->ExternalPort, 6123);
    EXPECT_EQ(login->ProductCodeORGUID, "PT-TEST-0001");
    EXPECT_FALSE(login->ClientGUID.has_value());
    ASSERT_TRUE(login->ComponentStats);
    // The size is asserted before the entries are indexed, so a shorter report fails the test
    // instead of reading past the end.
    ASSERT_EQ(login->ComponentStats->Values.size(), 3u);
    EXPECT_EQ(login->ComponentStats->Values[0]->Field, "Windows");
    EXPECT_EQ(login->ComponentStats->Values[0]->Value, "Unknown");
    EXPECT_EQ(login->ComponentStats->Values[1]->Field, "ScreenResolution");
    EXPECT_EQ(login->ComponentStats->Values[2]->Field, "InternetExplorer");
    EXPECT_EQ(login->ComponentStats->Values[2]->Value, "Unknown");
    // Field order as the server reads it.
    const auto at = [&](const char* name) { return text.find(std::string("<") + name + ">"); };
    EXPECT_LT(at("MachineGUID"), at("Version"));
    EXPECT_LT(at("InternalPort"), at("ExternalPort"));
    EXPECT_LT(at("Speed"), at("ISOLanguage"));
    EXPECT_LT(at("ProductCodeORGUID"), at("ComponentStats"));
}

TEST_F(LoginControllerTest, AnInvalidPasswordEndsARetryRunAtOnce)
{
    (void)StoreNetworkPassword(*m_app->UserSettings(), "wrong");
    // The second argument asks for retries. Even so a rejection with 4002 ends the run: there is
    // one "state 1" in the lines, and the test needs no clock advance to finish.
    ASSERT_TRUE(m_controller->Start(false, true));
    ASSERT_TRUE(m_callback->WaitFinished());
    EXPECT_EQ(m_callback->Lines(),
              (std::vector<std::string>{"state 1", "state 2", "rejected 4002", "state 0", "finished"}));
    EXPECT_FALSE(Core().IsOnline());
    EXPECT_EQ(m_app->Setting("OnlineStatus"), "0000");
}

TEST_F(LoginControllerTest, ASignInElsewhereEndsARetryRunToo)
{
    ASSERT_EQ(Server().Command("login_refuse 4003"), "ok");
    ASSERT_TRUE(m_controller->Start(true, true));
    ASSERT_TRUE(m_callback->WaitFinished());
    // This run was started with true as its first argument and reports the rejection as shown. The
    // retry run with the wrong password passed false and its line has no such mark.
    EXPECT_EQ(m_callback->Lines(),
              (std::vector<std::string>{"state 1", "state 2", "rejected 4003 shown", "state 0", "finished"}));
}

TEST_F(LoginControllerTest, AnUnreachableServerIsReportedWithTheTransportsText)
{
    ASSERT_EQ(Server().Command("fault drop"), "ok");
    ASSERT_TRUE(m_controller->Start(true, false));
    ASSERT_TRUE(m_callback->WaitFinished());
    const auto lines = m_callback->Lines();
    // Asserted before indexing. The five lines are two states, the error, "state 0" and
    // "finished".
    ASSERT_EQ(lines.size(), 5u);
    // rfind with position 0 tests for a prefix. Only the fixed opening is compared, as the
    // transport's own text follows it and may vary.
    EXPECT_EQ(lines[2].rfind("error An error occurred connecting to the Project Tulk server.", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "state 0");
    EXPECT_FALSE(Core().IsOnline());
}

TEST_F(LoginControllerTest, RetriesOnTheScheduleAndCancelWakesTheWait)
{
    // The delays are in milliseconds, one per retry: ten seconds at index 0, one minute at 6, five
    // minutes at 16, half an hour at 26 and an hour at the last, index 83.
    const auto& schedule = m_controller->RetrySchedule();
    ASSERT_EQ(schedule.size(), 84u);
    EXPECT_EQ(schedule.front(), 10'000u);
    EXPECT_EQ(schedule[6], 60'000u);
    EXPECT_EQ(schedule[16], 300'000u);
    EXPECT_EQ(schedule[26], 1'800'000u);
    EXPECT_EQ(schedule.back(), 3'600'000u);

    ASSERT_EQ(Server().Command("fault status500"), "ok");
    ASSERT_TRUE(m_controller->Start(false, true));
    // The clock may be advanced only once the run is waiting on it. Time moved earlier would not
    // count towards the delay, and the steps below would miss the deadline.
    ASSERT_TRUE(m_clock.AwaitWaiters(1));
    EXPECT_EQ(m_callback->Attempts(), 1);
    // One millisecond short of the first delay of 10,000; the single millisecond added below
    // completes it and starts the second attempt.
    m_clock.Advance(std::chrono::milliseconds(9'999));
    EXPECT_EQ(m_callback->Attempts(), 1) << "no attempt before the delay";
    m_clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(WaitFor([&] { return m_callback->Attempts() == 2; }));
    // Makes sure that the run is in its second wait, so that Cancel is tried against a sleeping
    // run and not against an exchange.
    ASSERT_TRUE(m_clock.AwaitWaiters(1));

    // The next wait is ten seconds again; Cancel ends it without moving time.
    m_controller->Cancel();
    ASSERT_TRUE(m_callback->WaitFinished());
    EXPECT_EQ(m_callback->Attempts(), 2);
    EXPECT_EQ(m_callback->Lines().back(), "finished");
    // The finished report comes from inside the run, so IsRunning may stay true for a moment after
    // WaitFinished returns.
    EXPECT_TRUE(WaitFor([&] { return !m_controller->IsRunning(); })) << "the run ends after reporting it";
}

// Reports the failed exchange slowly, as a busy window would: the run goes
// offline only after it.
class SlowErrorCallback : public RecordingCallback {
public:
    void OnLoginError(const std::string& text, bool show) override
    {
        // Widens the gap between the end of the exchange and the run's going offline. A shut-down
        // that did not wait for the run would return within it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RecordingCallback::OnLoginError(text, show);
    }
};

// A run that its owner let go (the main window cancels without waiting) may
// still wait for the server's answer when the core shuts down: the shut-down
// ends the exchange and returns only once the run has ended, so the run's
// going offline after the exchange never reaches a deleted core. The
// controller outlives the core: a later run finds no core.
TEST_F(LoginControllerTest, AShutdownEndsARunInTheServerExchangeBeforeTheCoreGoes)
{
    const auto slow = MakeRefCounted<SlowErrorCallback>();
    // The fixture's pointer is moved to the slow recorder, so the later checks read the lines of
    // this run.
    m_callback = slow.get();
    m_controller->SetProgressCallback(slow.get());
    // The limits must exceed the duration of the test. With a transfer limit of 600 seconds, an
    // exchange that ends within 30 was ended by the shut-down and not by its own timeout.
    CurlHandlePool::SetLimits({.transferSeconds = 600, .connectSeconds = 5, .stallSeconds = 600});
    ASSERT_EQ(Server().Command("fault delay 600"), "ok");
    ASSERT_TRUE(m_controller->Start(false, true));
    ASSERT_TRUE(WaitFor([&] { return RequestCount("ClientLogin") == 1; })) << "the server holds its answer";
    // Cancel does not wait for the run. The request has been sent and its answer is held back, so
    // the run is still in the exchange when the shut-down begins.
    m_controller->Cancel();

    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(VadroNetCore::Shutdown(), VNC_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << "not the transfer's own limit";
    EXPECT_FALSE(m_controller->IsRunning()) << "the run ended before the shut-down returned";
    EXPECT_EQ(m_callback->Lines().back(), "finished");
    EXPECT_EQ(m_callback->Attempts(), 1);

    // The slow recorder already counts as finished, so waiting on it would not wait for this later
    // run.
    const auto later = MakeRefCounted<RecordingCallback>();
    m_controller->SetProgressCallback(later.get());
    ASSERT_TRUE(m_controller->Start(false, false));
    ASSERT_TRUE(later->WaitFinished());
    // With no core the run fails in state 1: it does not reach state 2, yet still reports the
    // error, state 0 and the finish.
    EXPECT_EQ(later->Lines(),
              (std::vector<std::string>{"state 1", "error " + LoadStringResource(IDS_BIND_NETWORK_ERROR).value_or(""),
                                        "state 0", "finished"}));
}

TEST_F(LoginControllerTest, ADirectoryThatForbidsGoingOnEndsTheRunOffline)
{
    ASSERT_EQ(Server().Command("directory message"), "ok");
    ASSERT_TRUE(m_controller->Start(false, true));
    ASSERT_TRUE(m_callback->WaitFinished());
    // "stop" records that the go flag was false. The run was started with retries, but such an
    // answer ends it in the first attempt.
    EXPECT_EQ(m_callback->Lines(),
              (std::vector<std::string>{"state 1", "fatal Maintenance tonight stop", "state 0", "finished"}));
    // No ClientLogin at the server shows that the directory is consulted before any credentials
    // are sent.
    EXPECT_EQ(RequestCount("ClientLogin"), 0);
}

TEST_F(LoginControllerTest, ARequiredUpdateFailsTheAttemptWithoutSigningIn)
{
    ASSERT_EQ(Server().Command("directory required"), "ok");
    ASSERT_TRUE(m_controller->Start(false, false));
    ASSERT_TRUE(m_callback->WaitFinished());
    // The update is offered in state 1, and the recorder declines it, so the attempt fails before
    // state 2.
    EXPECT_EQ(m_callback->Lines(), (std::vector<std::string>{"state 1", "update 2 /update", "state 0", "finished"}));
    EXPECT_EQ(RequestCount("ClientLogin"), 0);
}

TEST(VersionCompareTest, DottedNumbersWithMissingPartsZero)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"2.0.0.1", "10.0.0.0", -1}, // text order would call 10 older
        {"2.0.0.1", "2.0.0.1", 0},   {"2.0", "2.0.0.0", 0},     {"2.0.0.1", "2.0.0", 1},
        {"2.0.0.1", "2.5.0.0", -1},  {"2.0.0.1", "1.9.99.99", 1}, {"", "0.0", 0},
        {"2.0.0.1", "2.0.0.10", -1},
    };
    for (const Case& c : cases) {
        const int result = CompareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign matters: a result of -8 gives 0 -
        // 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(InboxTypeChecksTest, ExactFourDigitComparisons)
{
    struct Case {
        const char* type;
        bool is0011;
        bool is0000Or0001;
        bool is1505Or1506;
    };
    // "011" and "00011" have the same numeric value as "0011" but must not match, so the types
    // have to be compared as whole text and not as numbers.
    const Case cases[] = {
        {"0011", true, false, false}, {"0000", false, true, false}, {"0001", false, true, false},
        {"1505", false, false, true}, {"1506", false, false, true}, {"011", false, false, false},
        {"00011", false, false, false}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInboxType0011(c.type), c.is0011) << c.type;
        EXPECT_EQ(IsInboxType0000Or0001(c.type), c.is0000Or0001) << c.type;
        EXPECT_EQ(IsInboxType1505Or1506(c.type), c.is1505Or1506) << c.type;
    }
}

TEST(ListenPortTest, AGatewayThatIsAlwaysBusyEndsTheSearchAfterTheWindow)
{
    int asked = 0;
    int port = 0;
    std::string address;
    // Without a session the search starts at 5272 and may map.
    EXPECT_FALSE(ChooseListenPort(port, address, [&](int, const std::string&) {
        ++asked;
        // A nonzero answer rejects the port and sends the search to the next one, so here no port
        // is ever accepted and the search has to stop by itself.
        return 1;
    }));
    // An upper bound on the mapper calls shows that the search covers a limited window instead of
    // running through the whole port range.
    EXPECT_LE(asked, 1000);
    // Rules out a search that failed before it consulted the gateway at all.
    EXPECT_GT(asked, 0);
}

// Feeds replies to the handler directly, so a test can choose the exact XML and the request it
// answers. The static helpers build action elements, while Processed reads the recorded ids back.
class ServerReplyTest : public SignInTest {
protected:
    // Hands the response, as read from XML, to the handler with the sent request.
    void Handle(const std::string& responseXml, const csm::message* sent = nullptr, std::uintptr_t callerValue = 0)
    {
        csm::message reply;
        LoadXmlFromString("<message><response>" + responseXml + "</response></message>", reply);
        // The handler gets plain pointers into messages owned here and by the caller, which stay
        // valid for the length of the call. Without a sent message the request is null.
        m_handler.HandleResponse(sent ? sent->request.get() : nullptr, reply.response.get(), callerValue);
    }
    std::vector<std::unique_ptr<csm::Action>> Actions(const std::string& xml)
    {
        csm::message reply;
        LoadXmlFromString("<message><response><GetPendingActionsResponse>" + xml +
                              "</GetPendingActionsResponse></response></message>",
                          reply);
        // The list holds unique pointers and belongs to the local reply, so it has to be moved out
        // to outlive it. The XML must parse, as the response is dereferenced unchecked.
        return std::move(reply.response->Get<csm::GetPendingActionsResponse>()->Actions);
    }
    // The extra XML goes between ID and ActionType, which is where the peer id and the data of an
    // action belong.
    static std::string Action(const std::string& id, int type, const std::string& extra = "")
    {
        return "<Action><ID>" + id + "</ID>" + extra + "<ActionType>" + std::to_string(type) +
               "</ActionType><Length>0</Length></Action>";
    }
    // The payload is an XML document carried as text, so its markup is escaped: "<Action/>"
    // becomes "&lt;Action/&gt;". A broken payload can then be sent inside a reply that still
    // parses.
    static std::string Data(const std::string& body)
    {
        std::string escaped;
        for (const char c : body)
            escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        return "<Data>" + escaped + "</Data>";
    }
    std::vector<std::string> Processed()
    {
        std::vector<std::string> ids;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(DB_GetProcessedActions(&ids));
        return ids;
    }
};

TEST_F(ServerReplyTest, EachActionIsHandledOnceAndRecordedWhateverItsKind)
{
    const std::string request = "<message><request><GetOnlineStatus/></request></message>";
    const std::string invite = "<Action><InviteViewNotification><ClientCoupon>C1</ClientCoupon>"
                               "<DateTime>20260101</DateTime></InviteViewNotification></Action>";
    // The priority code decides where a server message goes: 0000 to the inbox, 9999 straight to
    // the user, while the 0001 used further down produces no call.
    const std::string inbox = "<Action><ServerMessage><Message>Hello</Message><PriorityCode>0000</PriorityCode>"
                              "<FromName>Team</FromName><ContentDescription>d</ContentDescription></ServerMessage></Action>";
    const std::string shown = "<Action><ServerMessage><Message>Now</Message><PriorityCode>9999</PriorityCode>"
                              "<FromName>Team</FromName><ContentDescription>d</ContentDescription></ServerMessage></Action>";
    const std::string invalid = "<Action><ServerMessage><Message>No</Message><PriorityCode>0001</PriorityCode>"
                                "<FromName>Team</FromName><ContentDescription>d</ContentDescription></ServerMessage></Action>";
    // Of these ten actions four lead to a call: a1, a3, a4 and a5. The ids in a2 and a2x are
    // malformed, a6 has a code that is not accepted, a7 is of type 5, a8 does not parse and a9 is
    // empty.
    const std::string xml = Action("a1", 3, "<PeerGUID>" + kPeer + "</PeerGUID>" + Data(request)) +
                            Action("a2", 3, "<PeerGUID>not-a-client-id</PeerGUID>" + Data(request)) +
                            Action("a2x", 3, "<PeerGUID>" + kPeer + "extra</PeerGUID>" + Data(request)) +
                            Action("a3", 6, Data(invite)) + Action("a4", 6, Data(inbox)) + Action("a5", 6, Data(shown)) +
                            Action("a6", 6, Data(invalid)) + Action("a7", 5) + Action("a8", 6, Data("<Action><broken")) +
                            Action("a9", 6, Data("<Action/>"));
    ProcessActions(Actions(xml), m_peerRequests);
    EXPECT_EQ(m_app->Calls(), (std::vector<std::string>{"PeerRequest " + kPeer + " 0", "InviteViewNotification",
                                                        "Inbox Hello|Team||", "Show Now"}));
    // The six actions without a call are recorded too. Otherwise the server would keep sending an
    // action that cannot be handled.
    EXPECT_EQ(Processed().size(), 10u);

    // The same actions again, as a server that was not purged sends them.
    ProcessActions(Actions(xml + Action("b1", 6, Data(inbox))), m_peerRequests);
    // Four calls from the first round plus one for b1; the ten repeated ids are skipped because
    // they are already recorded.
    EXPECT_EQ(m_app->Calls().size(), 5u);
    EXPECT_EQ(m_app->Calls().back(), "Inbox Hello|Team||");
    EXPECT_EQ(Processed().size(), 11u);
}

TEST_F(ServerReplyTest, APollPurgesTheHandledActionsAndThenAsksForNewOnes)
{
    PollPendingActions();
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPendingActions") == 1; }));
    // Records two ids locally without telling the server, which gives the next poll something to
    // purge.
    ProcessActions(Actions(Action("x1", 5) + Action("x2", 5)), m_peerRequests);
    ASSERT_EQ(Processed().size(), 2u);
    PollPendingActions();
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPendingActions") == 2; }));
    // Two polls but one purge: the first poll had no handled actions to report.
    EXPECT_EQ(RequestCount("PurgeActions"), 1);
    // The local ids are dropped as well once the purge has gone through, so this is polled for and
    // not read at once.
    EXPECT_TRUE(WaitFor([&] { return Processed().empty(); }));
}

TEST_F(ServerReplyTest, GeneralErrorsThatSignOutAndThoseThatOnlyLog)
{
    struct Case {
        int code;
        const char* description;
        const char* message; // empty: no sign-out
    };
    // For 4003 a fixed text replaces the server's description, for 9999 the description itself is
    // shown, and for 1000, which comes without one, a general text is used. 500 leaves the user
    // signed in.
    const Case cases[] = {
        {4003, "elsewhere", "Your Project Tulk account has logged in from a different location.  This client will now be logged out."},
        {9999, "Read this", "Read this"},
        {1000, nullptr, "An error occurred communicating with the Project Tulk server.  You will now be signed out."},
        {500, "ignored", ""},
    };
    for (const Case& c : cases) {
        // Each case needs the user on line, as the case before it may have signed them out.
        SetOnlineStatus("0001", false);
        (void)m_app->Fired(NetEvent::NsStatusChange);
        std::string error = "<Error><ErrorCode>" + std::to_string(c.code) + "</ErrorCode><ErrorContext>x</ErrorContext>";
        if (c.description)
            error += std::string("<ErrorDescription>") + c.description + "</ErrorDescription>";
        Handle("<GeneralErrorResponse/><ACK><ACKCode>1</ACKCode>" + error + "</Error></ACK>");
        const auto fired = m_app->Fired(NetEvent::CoServerMessageFail);
        if (*c.message == '\0') {
            EXPECT_TRUE(fired.empty()) << c.code;
            EXPECT_EQ(m_app->Setting("OnlineStatus"), "0001");
            continue;
        }
        ASSERT_EQ(fired.size(), 1u) << c.code;
        EXPECT_EQ(m_app->Calls().back(), "CO_SERVER_MESSAGE_FAIL " + std::to_string(c.code) + " " + c.message);
        EXPECT_EQ(m_app->Setting("OnlineStatus"), "0000");
        EXPECT_EQ(m_app->Setting("StickyOnlineStatus"), "0001") << "the chosen status is kept";
    }
}

TEST_F(ServerReplyTest, ASignInReplyIsHandledAsSuchEvenWithAGeneralError)
{
    // The reply carries a sign-in answer and a general error together. The sign-in part decides:
    // the settings are applied and no failure event fires.
    Handle("<ClientLoginResponse><ClientGUID>" + kAlice + "</ClientGUID><IsFirewalled>true</IsFirewalled>"
           "<AdMaxRunningTime>7</AdMaxRunningTime><HomeProxyNodeID>n</HomeProxyNodeID>"
           "<HomeProxyHostname>127.0.0.1</HomeProxyHostname><HomeProxyPort>1</HomeProxyPort>" +
           Action("L1", 5) + "</ClientLoginResponse><GeneralErrorResponse/><ACK><ACKCode>0</ACKCode></ACK>");
    EXPECT_EQ(m_app->Setting("ClientGUID"), kAlice);
    EXPECT_EQ(m_app->Number("IsFirewalled"), 1u);
    EXPECT_EQ(m_app->Number("AdRunningTime"), 7u);
    EXPECT_EQ(m_app->Setting("OnlineStatus"), "0001");
    EXPECT_TRUE(m_app->Fired(NetEvent::CoServerMessageFail).empty());
    // Actions delivered inside the sign-in reply take the same path as polled ones and are
    // recorded.
    EXPECT_EQ(Processed(), std::vector<std::string>{"L1"});
}

TEST_F(ServerReplyTest, ACouponLeavesTheListOnlyWhenItsClaimIsAnswered)
{
    m_app->UserSettings()->SetString("PendingServerCoupons", "AAA;BBB;CCC", true);
    auto claim = [](const std::string& coupon) {
        auto message = std::make_unique<csm::message>();
        message->request = std::make_unique<csm::request>();
        // The answer does not name the coupon, so the handler has to take it from the request that
        // was sent.
        message->request->Add<csm::ClaimCoupon>().Coupon = coupon;
        return message;
    };
    Handle("<ClaimCouponResponse/><ACK><ACKCode>0</ACKCode></ACK>", claim("BBB").get());
    EXPECT_EQ(m_app->Setting("PendingServerCoupons"), "AAA;CCC");
    Handle("<GeneralErrorResponse/><ACK><ACKCode>1</ACKCode><Error><ErrorCode>6001</ErrorCode>"
           "<ErrorContext>x</ErrorContext></Error></ACK>",
           claim("AAA").get());
    // A refusal is an answer as well: with error 6001 the coupon is settled and leaves the list.
    EXPECT_EQ(m_app->Setting("PendingServerCoupons"), "CCC");
    m_handler.OnServerError(claim("CCC")->request.get(), VNC_CommFailure, 0);
    EXPECT_EQ(m_app->Setting("PendingServerCoupons"), "CCC") << "a failed exchange keeps the coupon";
}

TEST_F(ServerReplyTest, RosterImageNamesAreSafeFileNames)
{
    // An empty result means that the URL gives no usable file name. Query and fragment are cut off
    // first; the names "." and "..", control characters and backslashes are refused, since the
    // name becomes part of a local path.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/img/face.png", "face.png"},
        {"https://h/img/face.png?size=2#top", "face.png"},
        {"https://h/img/", ""},
        {"https://h/img/..", ""},
        {"https://h/img/.", ""},
        {"https://h/img/a\x01.png", ""},
        {"https://h/img/a\\b.png", ""},
        {"no-slash", ""},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(RosterImageFileName(url), name) << url;
}

TEST_F(ServerReplyTest, IdentitiesAreAskedOnceAndTheAnswerCreatesContacts)
{
    SetOnlineStatus("0001", false);
    // The own id must be stored first, so that the entry for it in a later answer is recognised as
    // the user's and not taken for a contact.
    m_app->UserSettings()->SetString("ClientGUID", kAlice, true);
    AddContact("B0B00000000000000000000000000002", "0003", "0001"); // online: not asked
    // The questions wait in a server batch, so the second finds the first
    // still pending.
    ASSERT_EQ(Core().BeginServerBatch(), VNC_OK);
    RequestPeerNetworkIdentities({kPeer, "B0B00000000000000000000000000002"});
    RequestPeerNetworkIdentity(kPeer);
    // The list holds the peer once although it was asked for twice, and does not hold the contact
    // that is on line.
    EXPECT_EQ(GetPendingIdentityRequests(), std::vector<std::string>{kPeer});
    ASSERT_EQ(Core().SubmitServerBatch(), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPeerNetworkIdentity") == 1; }));
    // The server's answer names the unknown peer, without addresses.
    ASSERT_TRUE(WaitFor([&] { return GetPendingIdentityRequests().empty(); }));
    EXPECT_EQ(ContactField(kPeer, "ThemToMeTypeFlag"), "0001");
    EXPECT_EQ(ContactField(kPeer, "Username"), "peer0123");
    EXPECT_EQ(ContactField(kPeer, "StatusFlag"), "0001");
    EXPECT_EQ(Server().Recorded(-1, "asked"), kPeer) << "the online contact is not asked";

    // A later answer changes the names and the status, and the own entry
    // the user's settings.
    Handle("<GetPeerNetworkIdentityResponse><PeerNetworkIdentity><PeerGUID>" + kPeer +
           "</PeerGUID><Version>2.0.0.1</Version><Alias>Pat</Alias><Username>pat</Username><PublicKey>k</PublicKey>"
           "<Speed>0001</Speed><Status>0002</Status><ISOLanguage>fr</ISOLanguage><ISOCountry>FR</ISOCountry>"
           "<AcceptsAdultMaterial>false</AcceptsAdultMaterial></PeerNetworkIdentity>"
           "<PeerNetworkIdentity><PeerGUID>" + kAlice + "</PeerGUID><Version>2.0.0.1</Version><Alias>Alice A"
           "</Alias><Username>alice</Username><PublicKey>k</PublicKey><Speed>0001</Speed><Status>0001</Status>"
           "<ISOLanguage>de</ISOLanguage><ISOCountry>AT</ISOCountry><AcceptsAdultMaterial>false"
           "</AcceptsAdultMaterial></PeerNetworkIdentity></GetPeerNetworkIdentityResponse>");
    EXPECT_EQ(ContactField(kPeer, "StatusFlag"), "0002");
    EXPECT_EQ(ContactField(kPeer, "Username"), "pat");
    EXPECT_EQ(ContactField(kAlice, "Username"), std::nullopt) << "the own entry makes no contact";
    EXPECT_EQ(m_app->Setting("ScreenName"), "Alice A");
    EXPECT_EQ(m_app->Setting("ISOCountry"), "AT");
    // One event for the whole reply, caused by the own entry; the peer's entry in the same reply
    // does not add another.
    EXPECT_EQ(m_app->Fired(NetEvent::MyPeerIdentityChange).size(), 1u);

    // An entry whose id is no client id makes no contact: the id would be
    // the key of its record.
    Handle("<GetPeerNetworkIdentityResponse><PeerNetworkIdentity><PeerGUID>not-a-client</PeerGUID>"
           "<Version>2.0.0.1</Version><Alias>X</Alias><Username>x</Username><PublicKey>k</PublicKey>"
           "<Speed>0001</Speed><Status>0001</Status><ISOLanguage>en</ISOLanguage><ISOCountry>US</ISOCountry>"
           "<AcceptsAdultMaterial>false</AcceptsAdultMaterial></PeerNetworkIdentity></GetPeerNetworkIdentityResponse>");
    EXPECT_EQ(ContactField("not-a-client", "Username"), std::nullopt);
    CLiveObjectPtr<CLiveObject> stray;
    // Looks for the live object as well, since an absent database record alone would not show that
    // no contact was created in memory.
    stray.Attach(FindContactObject("not-a-client"));
    EXPECT_EQ(stray.get(), nullptr);

    // A question whose exchange fails (the server out of reach) is pending
    // only until then: the next look-up asks again, as it does after going
    // offline forgot every question.
    ASSERT_EQ(Server().Command("fault drop"), "ok");
    const std::string silent = "FFFF0000000000000000000000000000";
    RequestPeerNetworkIdentity(silent);
    EXPECT_EQ(GetPendingIdentityRequests(), std::vector<std::string>{silent});
    // The counts run on from the single request above, so the second one belongs to this question.
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPeerNetworkIdentity") >= 2; }));
    EXPECT_TRUE(WaitFor([&] { return GetPendingIdentityRequests().empty(); }));
    RequestPeerNetworkIdentity(silent);
    EXPECT_TRUE(WaitFor([&] { return RequestCount("GetPeerNetworkIdentity") >= 3; }));
    ClearPendingIdentityRequests();
    EXPECT_TRUE(GetPendingIdentityRequests().empty());
    // Asking right after the clear shows that a forgotten question no longer blocks a new one for
    // the same id.
    RequestPeerNetworkIdentity(silent);
    EXPECT_EQ(GetPendingIdentityRequests(), std::vector<std::string>{silent});
    EXPECT_TRUE(WaitFor([&] { return RequestCount("GetPeerNetworkIdentity") >= 4; }));
}

} // namespace sign_in_test
} // namespace tulk::test
