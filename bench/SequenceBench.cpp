// 1 GiB over one reliable sequence from client A through a router to client
// B, all three Switchboards on loopback in this process, beside plain TCP
// moving the same bytes in the same writes straight from a sender to a
// receiver (and through a forwarding thread, the relay's two hops), and
// beside the same packets unsequenced over the relay. The
// sender writes as the network core's streams do: whenever the sequence's
// window has room, told by its listener.
//
// Usage: sequence_bench [body bytes per packet, default 65536]
#include "bench/DeliveryCounter.h"
#include "bench/LoopbackTcp.h"
#include "core/runtime/Log.h"
#include "core/runtime/PPL_Socket.h"
#include "relay/ISequenceListener.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/SequenceSource.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardEventDispatcher.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <netinet/in.h>

namespace {

constexpr std::uint64_t kTotalBytes = 1ull << 30;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWaitLimit {300};

// Swallows the log, counting the retransmissions it tells of.
class QuietLog : public ILogOutHandler {
public:
    void Write(const char* text, PPL_LogLevel) override
    {
        static const std::string retransmit = "Retransmit requested - retransmitting";
        if (std::string_view(text).substr(0, retransmit.size()) == retransmit)
            retransmits.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> retransmits{0};
};

class ByteCounter : public ISwitchboardEventHandler {
public:
    int OnPacket(const SwitchboardPacketPtr& packet, const std::string&, const std::string&, int) override
    {
        bytes.Add(packet->GetBodyLength());
        return 0;
    }
    int OnReceiveAck(const std::string&) override { return 0; }
    int OnConnectionLost(const PPL_SockAddr&, int) override { return 0; }
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string&) override { return 0; }
    DeliveryCounter bytes;
};

// Wakes the sender when the window has room again.
class RoomSignal : public ISequenceListener {
public:
    void OnSequenceClosed() override {}
    void OnWindowOpen() override
    {
        {
            std::lock_guard guard(m_mutex);
            m_open = true;
        }
        m_changed.notify_one();
    }
    // Waits until told or a millisecond passed (the window may have opened
    // before the sender looked).
    void Wait()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait_for(guard, std::chrono::milliseconds(1), [&] { return m_open; });
        m_open = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Answers the seconds, or a negative value on failure.
double RunSequence(std::uint32_t bodySize, std::uint32_t& packetSize)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    if (router.StartListener(INADDR_LOOPBACK, 0) != SwitchboardResult::NoError)
        return -1;
    std::uint16_t port = 0;
    router.GetListenPort(port);
    const PPL_SockAddr routerAddress = LoopbackAddress(port);

    Switchboard a;
    Switchboard b;
    a.AddLocalClient("A");
    b.AddLocalClient("B");
    a.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
    b.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
    const auto counter = MakeRefCounted<ByteCounter>();
    const auto dispatcher = MakeRefCounted<SwitchboardEventDispatcher>();
    dispatcher->SetTarget(counter.get());
    b.SetEventHandler(dispatcher.get());
    (void)a.Connect(routerAddress, 0, 0);
    (void)b.Connect(routerAddress, 0, 0);
    if (!WaitUntil(kWaitLimit, [&] {
            return router.IsClientAnnounced("A") == SwitchboardResult::NoError &&
                   router.IsClientAnnounced("B") == SwitchboardResult::NoError;
        }))
        return -1;
    if (a.RegisterClientAtAddress(routerAddress, "B") != SwitchboardResult::NoError)
        return -1;
    const auto room = MakeRefCounted<RoomSignal>();
    (void)a.AddSequenceListener("A", "B", "S", room.get());

    const std::vector<char> body(bodySize, 'x');
    const auto start = Clock::now();
    for (std::uint64_t sent = 0; sent < kTotalBytes;) {
        int free = 0;
        (void)a.GetSequenceSendRoom("A", "B", "S", free);
        if (free <= 0) {
            room->Wait();
            continue;
        }
        const std::uint32_t size =
            kTotalBytes - sent < bodySize ? static_cast<std::uint32_t>(kTotalBytes - sent) : bodySize;
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequencedDataPacket(*packet, "A", "B", "S", "StreamData");
        packet->SetBody(body.data(), size);
        const SwitchboardResult result = a.SendPacket(packet, "A", "B", "S");
        // BufferFull: queued all the same, it goes once the connection drains.
        if (result != SwitchboardResult::NoError && result != SwitchboardResult::BufferFull)
            return -1;
        packetSize = packet->GetSerializedSize();
        sent += size;
    }
    if (!WaitUntil(kWaitLimit, [&] { return counter->bytes.Get() == kTotalBytes; })) {
        std::fprintf(stderr, "%llu of %llu bytes arrived\n", static_cast<unsigned long long>(counter->bytes.Get()),
                     static_cast<unsigned long long>(kTotalBytes));
        return -1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    (void)a.RemoveSequenceListener("A", "B", "S", room.get());
    return seconds;
}

// The same packets unsequenced (UDTA) over the same path, the sender keeping
// at most a window's bytes undelivered as the sequence does: what the relay
// transport costs without the sequence's numbering, acknowledgements and
// window. Answers the seconds, or a negative value on failure.
double RunUnsequenced(std::uint32_t bodySize)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    if (router.StartListener(INADDR_LOOPBACK, 0) != SwitchboardResult::NoError)
        return -1;
    std::uint16_t port = 0;
    router.GetListenPort(port);
    const PPL_SockAddr routerAddress = LoopbackAddress(port);
    Switchboard a;
    Switchboard b;
    a.AddLocalClient("A");
    b.AddLocalClient("B");
    const auto counter = MakeRefCounted<ByteCounter>();
    const auto dispatcher = MakeRefCounted<SwitchboardEventDispatcher>();
    dispatcher->SetTarget(counter.get());
    b.SetEventHandler(dispatcher.get());
    (void)a.Connect(routerAddress, 0, 0);
    (void)b.Connect(routerAddress, 0, 0);
    if (!WaitUntil(kWaitLimit, [&] {
            return router.IsClientAnnounced("A") == SwitchboardResult::NoError &&
                   router.IsClientAnnounced("B") == SwitchboardResult::NoError;
        }))
        return -1;
    // Unsequenced data that finds the router's queue to B full is dropped
    // there, so the sender keeps below that queue's bound too.
    const std::uint64_t window =
        std::min<std::uint64_t>(std::uint64_t{bodySize} * SequenceSource::kWindow, SequenceSource::kWindowBytes);
    const std::vector<char> body(bodySize, 'x');
    const auto start = Clock::now();
    for (std::uint64_t sent = 0; sent < kTotalBytes;) {
        counter->bytes.WaitBelow(sent, window);
        const std::uint32_t size =
            kTotalBytes - sent < bodySize ? static_cast<std::uint32_t>(kTotalBytes - sent) : bodySize;
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildUnsequencedDataPacket(*packet, "A", {"B"}, "StreamData");
        packet->SetBody(body.data(), size);
        if (a.SendToAddress(packet, routerAddress) != SwitchboardResult::NoError)
            continue;
        sent += size;
    }
    if (!WaitUntil(kWaitLimit, [&] { return counter->bytes.Get() == kTotalBytes; }))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(const char* what, double seconds, double direct, double twoHops)
{
    std::printf("%-34s %8.3f s %10.1f MB/s %6.1f%% of direct TCP %6.1f%% of TCP over two hops\n", what, seconds,
                static_cast<double>(kTotalBytes) / seconds / 1e6, 100.0 * direct / seconds,
                100.0 * twoHops / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const long requested = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 65536;
    if (requested <= 0 || requested > 1000000) {
        std::fprintf(stderr, "body size must be 1 to 1000000 bytes\n");
        return 2;
    }
    const auto bodySize = static_cast<std::uint32_t>(requested);
    // Every routed packet has a log line; the console would be the benchmark.
    const auto log = MakeRefCounted<QuietLog>();
    PPL_GetLog().SetHandler(log.get());
    std::uint32_t packetSize = 0;
    const double sequence = RunSequence(bodySize, packetSize);
    const int retransmits = log->retransmits.load();
    if (sequence < 0) {
        std::fprintf(stderr, "sequence run failed\n");
        return 1;
    }
    if (argc > 2 && std::string_view(argv[2]) == "only") {
        std::printf("reliable sequence through router %8.3f s %10.1f MB/s, %d packets sent again\n", sequence,
                    static_cast<double>(kTotalBytes) / sequence / 1e6, retransmits);
        return 0;
    }
    const double unsequenced = RunUnsequenced(bodySize);
    if (unsequenced < 0) {
        std::fprintf(stderr, "unsequenced run failed\n");
        return 1;
    }
    const double direct = TimeLoopbackTcp(kTotalBytes, packetSize, false);
    const double twoHops = TimeLoopbackTcp(kTotalBytes, packetSize, true);
    if (direct < 0 || twoHops < 0) {
        std::fprintf(stderr, "TCP run failed\n");
        return 1;
    }
    std::printf("1 GiB in packets of %u bytes (%u of body), one sequence A -> router -> B on 127.0.0.1\n",
                packetSize, bodySize);
    Report("reliable sequence through router", sequence, direct, twoHops);
    std::printf("  (%d packets sent again on request)\n", retransmits);
    Report("unsequenced packets, same path", unsequenced, direct, twoHops);
    Report("raw TCP, direct", direct, direct, twoHops);
    Report("raw TCP, same two hops", twoHops, direct, twoHops);
    return 0;
}
