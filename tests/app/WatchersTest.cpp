/*
 * Tests automatic away, sign-in on network arrival, offline marking on network loss, and the
 * tracking of input time. Time comes from a fake clock that the tests advance by hand, so limits
 * can be checked to the millisecond without real waiting. Where a watcher works on its own thread,
 * a test first waits until that thread is waiting on the clock, then advances it, then waits for
 * the effect. The fixtures share one settings store, which the tests change while a watcher is
 * alive.
 */
#include "app/IdleWatcher.h"
#include "app/InputTimeTracker.h"
#include "app/NetworkInformationSource.h"
#include "app/NetworkWatcher.h"
#include "core/settings/LiveOption.h"
#include "platform/Registry.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Stands still unless a test sets it, so advancing the clock alone makes the idle time grow.
class FakeInput : public IInputTimeSource {
public:
    Clock::TimePoint LastInputTime() const override { return last; }
    Clock::TimePoint last {};
};

class WatchersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RegistryReset();
        ASSERT_TRUE(m_settings.Open("Software\\Test\\Watchers", nullptr));
        m_settings.RegisterDWORD("SetAutoAway", "Application", 1, false);
        // Counted in minutes: 5 puts the limit at 300000 ms.
        m_settings.RegisterDWORD("AutoAwayTime", "Application", 5, false);
        m_settings.RegisterDWORD("AutoLogin", "Application", 1, false);
        // Idle time starts at zero. The default time point would have no set relation to the fake
        // clock's present.
        m_input.last = m_clock.Now();
    }
    void TearDown() override
    {
        m_settings.Close();
        platform::RegistryReset();
    }

    tulk::test::TempHome m_home;
    tulk::test::FakeClock m_clock;
    FakeInput m_input;
    CLiveOption m_settings;
    std::vector<bool> m_changes;
};

TEST_F(WatchersTest, AwayAfterMoreThanTheAwayTimeAndBackWithInput)
{
    // Start isn't called here. The test calls Poll itself, so the callback fills the plain vector
    // on the test's own thread.
    CIdleWatcher watcher(m_clock, m_input, m_settings, [this](bool away) { m_changes.push_back(away); });
    m_clock.Advance(300000ms);
    watcher.Poll();
    EXPECT_TRUE(m_changes.empty()) << "exactly five minutes is not more";
    m_clock.Advance(1ms);
    watcher.Poll();
    // The second poll finds the state already away and must not report it again.
    watcher.Poll();
    EXPECT_EQ(m_changes, std::vector<bool> {true});

    // Pausing the watch keeps the away state, also through new input.
    m_settings.SetDWORD("SetAutoAway", 0, true);
    m_clock.Advance(1s);
    m_input.last = m_clock.Now();
    watcher.Poll();
    EXPECT_TRUE(watcher.IsAway());
    m_settings.SetDWORD("SetAutoAway", 1, true);
    // The last input is as recent as the clock, so idle time is zero. The first poll after the
    // pause therefore reports the return that the paused one held back.
    watcher.Poll();
    EXPECT_EQ(m_changes, (std::vector<bool> {true, false}));

    // A shorter away time takes effect at the next round.
    m_settings.SetDWORD("AutoAwayTime", 1, true);
    // The limit is now 1 minute, or 60000 ms, and the last input was at the previous clock time,
    // so idle time is 60001 ms, just past it.
    m_clock.Advance(60001ms);
    watcher.Poll();
    EXPECT_EQ(m_changes, (std::vector<bool> {true, false, true}));
}

TEST_F(WatchersTest, TheWatchThreadPollsOnTheClockAndStops)
{
    // Atomic because the callback runs on the watch thread while the test reads the count.
    std::atomic<int> changes {0};
    CIdleWatcher watcher(m_clock, m_input, m_settings, [&changes](bool) { ++changes; });
    watcher.Start();
    // Without this the clock could move before the thread begins its wait, and the thread would
    // then wait from the later time and miss the advance.
    ASSERT_TRUE(m_clock.AwaitWaiters(1));
    m_clock.Advance(300001ms);
    EXPECT_TRUE(tulk::test::WaitFor([&] { return changes == 1; }));
    // After the one-second advance below, idle time is 999 ms, far under the five-minute limit, so
    // the next round reports the return.
    m_input.last = m_clock.Now() + 1ms;
    ASSERT_TRUE(m_clock.AwaitWaiters(1));
    m_clock.Advance(1s);
    EXPECT_TRUE(tulk::test::WaitFor([&] { return changes == 2; })) << "back within a round";
    watcher.Stop();
}

class NetworkWatcherTest : public WatchersTest {
protected:
    CNetworkWatcher::Actions Actions()
    {
        // In order: whether the member is online, the sign-in, and the marking offline. The
        // lambdas use the fixture's members, which outlive the watchers local to each test.
        return {[this] { return m_online.load(); }, [this] { ++m_goOnline; }, [this] { ++m_offline; }};
    }
    std::atomic<bool> m_online {false};
    std::atomic<int> m_goOnline {0};
    std::atomic<int> m_offline {0};
};

TEST_F(NetworkWatcherTest, SignInFiveSecondsAfterTheNetworkArrives)
{
    CNetworkWatcher watcher(m_clock, m_settings, Actions());
    watcher.ConnectionMade();
    ASSERT_TRUE(m_clock.AwaitWaiters(1));
    // One millisecond short of the delay; the next advance makes it exactly 5000 ms, which is
    // enough to sign in.
    m_clock.Advance(4999ms);
    EXPECT_EQ(m_goOnline, 0);
    m_clock.Advance(1ms);
    EXPECT_TRUE(tulk::test::WaitFor([&] { return m_goOnline == 1; }));

    // A pending sign-in is cancelled by Stop.
    watcher.ConnectionMade();
    ASSERT_TRUE(m_clock.AwaitWaiters(1));
    watcher.Stop();
    // Twice the delay passes, yet the count stays at the 1 left by the first sign-in.
    m_clock.Advance(10s);
    EXPECT_EQ(m_goOnline, 1);
}

TEST_F(NetworkWatcherTest, ArrivalsThatDoNothingAndLosses)
{
    CNetworkWatcher watcher(m_clock, m_settings, Actions());
    m_online = true;
    watcher.ConnectionMade();
    m_online = false;
    m_settings.SetDWORD("AutoLogin", 0, true);
    watcher.ConnectionMade();
    m_clock.Advance(10s);
    watcher.Stop();
    EXPECT_EQ(m_goOnline, 0);

    // The counter is read straight after each call, with no wait and after Stop, so a loss has to
    // be handled within the call itself.
    watcher.ConnectionLost(false);
    EXPECT_EQ(m_offline, 0) << "only the LAN counts";
    watcher.ConnectionLost(true);
    EXPECT_EQ(m_offline, 1);
}

// The system reports the medium, then the network's loss, the medium often
// turning unknown on the way: any local network lost is the LAN lost.
TEST_F(NetworkWatcherTest, ALostLocalNetworkMarksTheMemberOfflineWhateverCarriedIt)
{
    using Medium = QNetworkInformation::TransportMedium;
    const struct {
        Medium medium;
        int offline;
    } cases[] = {
        {Medium::Ethernet, 1}, {Medium::WiFi, 1}, {Medium::Bluetooth, 1}, {Medium::Unknown, 1}, {Medium::Cellular, 0},
    };
    for (const auto& [medium, offline] : cases) {
        // The counter belongs to the fixture and would carry over between cases, whereas the
        // watcher and source are built anew for each medium.
        m_offline = 0;
        CNetworkWatcher watcher(m_clock, m_settings, Actions());
        m_online = true; // already signed in: the arrival signs nobody in
        CNetworkInformationSource source(watcher);
        source.ReachabilityChanged(true);
        source.MediumChanged(medium);
        // The earlier medium must still count after this. Cellular followed by Unknown gives 0
        // marks on the loss, while WiFi followed by Unknown gives 1, as does Unknown from the
        // start.
        source.MediumChanged(Medium::Unknown);
        source.ReachabilityChanged(false);
        EXPECT_EQ(m_offline, offline) << static_cast<int>(medium);
        source.ReachabilityChanged(false);
        EXPECT_EQ(m_offline, offline) << "one loss, one mark";
        watcher.Stop();
    }
}

} // namespace

namespace {

TEST(InputTimeTrackerTest, InputSeenByTheApplicationMovesTheTime)
{
    // QCoreApplication keeps referring to argc and argv, so these locals are declared first and
    // outlive it.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    tulk::test::FakeClock clock;
    CInputTimeTracker tracker(clock);
    // A filter on the application object sees events before their targets do, so the tracker
    // notices input sent to any object on this thread.
    qt.installEventFilter(&tracker);
    const Clock::TimePoint start = tracker.LastInputTime();
    EXPECT_EQ(start, clock.Now());
    clock.Advance(5min);
    QObject target;
    // This event passes through the same filter, so the unchanged time shows that the tracker
    // picks by event type.
    QEvent other(QEvent::Timer);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_EQ(tracker.LastInputTime(), start) << "not input";
    // The clock is five minutes past the start by now, so a tracker that ignored the key press
    // would still return the old time.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(tracker.LastInputTime(), clock.Now());
}

} // namespace
