#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/RawPeer.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace {

void Ignore(int) {}

// Installs a handler that does nothing, without SA_RESTART, as a timer's
// handler is (a fuzzer's time-out, a profiler's sampling).
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action {};
        action.sa_handler = &Ignore;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_previous);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &m_previous, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction m_previous {};
};

} // namespace

// A signal that interrupts a read's wait does not end the read: the packet
// that comes after it is still read within the time-out.
TEST(RawPeerTest, AReadOutlastsSignalsThatInterruptItsWait)
{
    const InterruptingSignal signal;
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    tulk::test::RawPeer reader(ends[0]);
    tulk::test::RawPeer writer(ends[1]);

    const pthread_t readingThread = pthread_self();
    std::thread interrupter([&] {
        for (int i = 0; i < 10; ++i) {
            pthread_kill(readingThread, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        SwitchboardPacket ping;
        BuildPingPacket(ping);
        (void)writer.Send(ping);
    });
    const SwitchboardPacketPtr packet = reader.Read(5000);
    interrupter.join();
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->IsType(SwitchboardPacketType::PING));
}
