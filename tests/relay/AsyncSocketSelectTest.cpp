/*
 * Runs the reactor from CreateAsyncSocketSelect against one end or both of a local socket pair and
 * checks what it reports. The fixture starts it with a Sink, which records events and counts empty
 * calls on the reactor's thread, while each test polls those records with WaitFor. One mutex
 * guards the records and the parking flags between the two threads. To show that something did not
 * happen, several tests cause a later event, wait for that, and then check the earlier count.
 */
#include "relay/AsyncSocketSelect.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using tulk::test::WaitFor;

class Sink : public IAsyncSocketEventSink {
public:
    int OnSocketEvents(const SocketEvent* events, int count) override
    {
        std::unique_lock guard(m_mutex);
        if (count == 0) {
            ++m_wakes;
            // Copied under the lock and called after unlocking, so the callback can use the sink's
            // locking methods without deadlock.
            const std::function<void()> onWake = m_onWake;
            guard.unlock();
            if (onWake)
                onWake();
            return 0;
        }
        // Parking comes before the events are stored, so a readable event that holds the thread is
        // not yet counted. The wait releases m_mutex, which lets WaitParked and Unpark in from the
        // test thread.
        if (m_park && events[0].kind == SocketReadable) {
            m_parked = true;
            m_changed.notify_all();
            m_changed.wait(guard, [this] { return !m_park; });
        }
        for (int i = 0; i < count; ++i)
            m_events.push_back(events[i]);
        // Still under m_mutex, so a test that can count this event also finds its bytes already
        // read. The pair is non-blocking: read returns -1 once the socket is empty, and 0 at end
        // of stream, and either ends the loop.
        if (m_drain && events[0].kind == SocketReadable) {
            char buffer[256];
            while (read(events[0].socket, buffer, sizeof buffer) > 0) {
            }
        }
        return 0;
    }
    std::vector<SocketEvent> Events()
    {
        std::lock_guard guard(m_mutex);
        return m_events;
    }
    std::size_t Count(SocketEventKind kind)
    {
        std::size_t count = 0;
        // Events() takes m_mutex itself, so Count must not hold it: std::mutex cannot be locked
        // twice by one thread.
        for (const SocketEvent& event : Events())
            count += event.kind == kind;
        return count;
    }
    int Wakes()
    {
        std::lock_guard guard(m_mutex);
        return m_wakes;
    }
    // Has the next readable event hold the reactor thread until Unpark.
    void Park()
    {
        std::lock_guard guard(m_mutex);
        m_park = true;
    }
    bool WaitParked()
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, std::chrono::seconds(30), [this] { return m_parked; });
    }
    void Unpark()
    {
        std::lock_guard guard(m_mutex);
        m_park = false;
        m_changed.notify_all();
    }
    bool m_drain = true;
    // Runs on the reactor thread after each call with no event.
    std::function<void()> m_onWake;

private:
    std::mutex m_mutex;
    // Serves both directions, the sink reporting m_parked and the test clearing m_park, so each
    // wait checks its own flag.
    std::condition_variable m_changed;
    bool m_park = false;
    // Stays true after the first parking, so WaitParked can tell only the first one apart.
    bool m_parked = false;
    int m_wakes = 0;
    std::vector<SocketEvent> m_events;
};

class AsyncSocketSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, m_pair), 0);
        m_reactor = CreateAsyncSocketSelect();
        ASSERT_TRUE(m_reactor);
        ASSERT_EQ(m_reactor->Start(m_sink.get()), 0);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp fails, and then there may be no reactor.
        // Stop comes before close, so the descriptors stay open until the reactor has been told to
        // stop.
        if (m_reactor)
            m_reactor->Stop();
        close(m_pair[0]);
        close(m_pair[1]);
    }

    int m_pair[2] = {-1, -1};
    // Declared before m_reactor and therefore destroyed after it, since Start is given only a raw
    // pointer.
    RefPtr<Sink> m_sink = MakeRefCounted<Sink>();
    std::unique_ptr<AsyncSocketSelect> m_reactor;
    // Only its address matters: it is the tag a reported event has to carry back.
    int m_handler = 0;
};

} // namespace

TEST_F(AsyncSocketSelectTest, WritableFiresOnceAndAgainOnlyAfterRearm)
{
    m_reactor->Register(m_pair[0], SocketWritable, &m_handler);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketWritable) == 1; }));
    // Still writable, but nobody asked again: a readable event on the same
    // socket shows the reactor has moved on without a second writable one.
    m_reactor->Register(m_pair[0], SocketReadable, &m_handler);
    ASSERT_EQ(write(m_pair[1], "x", 1), 1);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketReadable) == 1; }));
    EXPECT_EQ(m_sink->Count(SocketWritable), 1u);

    m_reactor->Rearm(m_pair[0], SocketWritable);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketWritable) == 2; }));
    // The byte was drained with its readable event, so the newest record is the writable event
    // that Rearm brought.
    const SocketEvent last = m_sink->Events().back();
    EXPECT_EQ(last.socket, m_pair[0]);
    EXPECT_EQ(last.handler, &m_handler);
}

TEST_F(AsyncSocketSelectTest, ReadableAndOrderlyCloseArriveAsReadable)
{
    m_reactor->Register(m_pair[0], SocketReadable, &m_handler);
    m_reactor->Register(m_pair[0], SocketError, &m_handler);
    ASSERT_EQ(write(m_pair[1], "abc", 3), 3);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketReadable) >= 1; }));
    shutdown(m_pair[1], SHUT_WR);
    // Taken after the shutdown, so the close may already be counted here. The wait still succeeds
    // because reading end of stream does not use it up: the socket stays readable and is reported
    // again.
    const std::size_t before = m_sink->Count(SocketReadable);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketReadable) > before; }));
    m_reactor->Unregister(m_pair[0], SocketReadable);
    m_reactor->Unregister(m_pair[0], SocketError);
    EXPECT_EQ(m_sink->Count(SocketError), 0u);
}

TEST_F(AsyncSocketSelectTest, OnlyTheErrorKindSelectsNothingAndUnregisteredSocketsAreQuiet)
{
    m_reactor->Register(m_pair[0], SocketError, &m_handler);
    ASSERT_EQ(write(m_pair[1], "x", 1), 1);
    // A second socket shows the reactor runs while the first stays quiet.
    m_reactor->Register(m_pair[1], SocketWritable, &m_handler);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketWritable) == 1; }));
    EXPECT_EQ(m_sink->Count(SocketReadable), 0u);
    m_reactor->Unregister(m_pair[1], SocketWritable);
    m_reactor->Unregister(m_pair[0], SocketError);
    // A descriptor the test never registered; the call only has to return.
    m_reactor->Unregister(12345, SocketReadable);
}

TEST_F(AsyncSocketSelectTest, StartAndStopTwice)
{
    // SetUp has already started the reactor, so this second Start must be refused.
    EXPECT_EQ(m_reactor->Start(m_sink.get()), AsyncSocketSelect::kAlreadyRunning);
    EXPECT_EQ(m_reactor->Stop(), 0);
    EXPECT_EQ(m_reactor->Stop(), AsyncSocketSelect::kNotRunning);
    // Started again after a stop, it reports again.
    EXPECT_EQ(m_reactor->Start(m_sink.get()), 0);
    m_reactor->Register(m_pair[0], SocketWritable, &m_handler);
    EXPECT_TRUE(WaitFor([&] { return m_sink->Count(SocketWritable) == 1; }));
}

// Wakes asked while the reactor thread is busy are answered by one call of
// the sink with no event; a wake asked after that call began gets its own.
TEST_F(AsyncSocketSelectTest, WakesAskedWhileBusyAreAnsweredByOneEmptyCall)
{
    // Set before the socket is registered, so that the first readable event is sure to park the
    // thread.
    m_sink->Park();
    m_reactor->Register(m_pair[0], SocketReadable, &m_handler);
    ASSERT_EQ(write(m_pair[1], "x", 1), 1);
    ASSERT_TRUE(m_sink->WaitParked());
    for (int i = 0; i < 100; ++i)
        m_reactor->Wake();
    m_sink->Unpark();
    ASSERT_TRUE(WaitFor([&] { return m_sink->Wakes() == 1; }));
    // Asked only once the first empty call has been counted, so it cannot be merged with the
    // hundred before it.
    m_reactor->Wake();
    ASSERT_TRUE(WaitFor([&] { return m_sink->Wakes() == 2; }));
    // A later event shows the reactor has moved on without a third call.
    ASSERT_EQ(write(m_pair[1], "y", 1), 1);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketReadable) == 2; }));
    EXPECT_EQ(m_sink->Wakes(), 2);
}

// A timed wake comes once its delay has passed, and the reactor goes on
// reporting socket events while it waits.
TEST_F(AsyncSocketSelectTest, TimedWakeComesAfterItsDelayWhileEventsGoOn)
{
    constexpr auto kDelay = std::chrono::milliseconds(500);
    std::atomic<bool> asked{false};
    m_sink->m_onWake = [&] {
        // Only the first empty call asks for a timed wake. Without the exchange the timed wake
        // would ask for another, and the count would go on past 2.
        if (!asked.exchange(true))
            m_reactor->WakeAfter(kDelay);
    };
    // Taken before the first Wake, hence before the delay begins, so the time measured at the end
    // cannot be shorter than kDelay if the timed wake kept to it.
    const auto start = std::chrono::steady_clock::now();
    m_reactor->Wake();
    ASSERT_TRUE(WaitFor([&] { return asked.load(); }));
    m_reactor->Register(m_pair[0], SocketReadable, &m_handler);
    ASSERT_EQ(write(m_pair[1], "x", 1), 1);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Count(SocketReadable) == 1; }));
    // The readable event arrived during the delay, so only the plain wake has been counted.
    EXPECT_EQ(m_sink->Wakes(), 1);
    ASSERT_TRUE(WaitFor([&] { return m_sink->Wakes() == 2; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kDelay);
}
