// 100,000 data packets of 1 KiB from client A through a router to client B,
// all three Switchboards on loopback in this process, beside plain TCP
// moving the same bytes over the same two hops (a sender, a forwarding
// thread, a receiver). The distance between the two is what framing,
// queues, routing, the reactor and the event dispatcher cost.
//
// Usage: relay_bench [only]   ("only" times the relay alone, for profiling)
#include "bench/DeliveryCounter.h"
#include "bench/LoopbackTcp.h"
#include "core/runtime/Log.h"
#include "core/runtime/PPL_Socket.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardEventDispatcher.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>
#include <netinet/in.h>

namespace {

constexpr int kPackets = 100000;
constexpr int kRounds = 7;
constexpr std::uint32_t kBodySize = 1024;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWaitLimit {60};

class Counter : public ISwitchboardEventHandler {
public:
    int OnPacket(const SwitchboardPacketPtr&, const std::string&, const std::string&, int) override
    {
        delivered.Add(1);
        return 0;
    }
    int OnReceiveAck(const std::string&) override { return 0; }
    int OnConnectionLost(const PPL_SockAddr&, int) override { return 0; }
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string&) override { return 0; }
    DeliveryCounter delivered;
};

void Report(const char* what, double seconds, std::uint64_t bytes, double reference)
{
    std::printf("%-28s %8.3f s %12.0f packets/s %10.1f MB/s %6.1f%% of raw TCP\n", what, seconds, kPackets / seconds,
                static_cast<double>(bytes) / seconds / 1e6, 100.0 * reference / seconds);
}

// Relay path; answers the seconds, or a negative value on failure.
double RunRelay(std::uint32_t& packetSize)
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
    const auto counter = MakeRefCounted<Counter>();
    const auto dispatcher = MakeRefCounted<SwitchboardEventDispatcher>();
    dispatcher->SetTarget(counter.get());
    b.SetEventHandler(dispatcher.get());
    a.Connect(routerAddress, 0, 0);
    b.Connect(routerAddress, 0, 0);
    if (!WaitUntil(kWaitLimit, [&] {
            return router.IsClientAnnounced("A") == SwitchboardResult::NoError &&
                   router.IsClientAnnounced("B") == SwitchboardResult::NoError;
        }))
        return -1;

    const std::vector<char> body(kBodySize, 'x');
    // Unsequenced data that finds the router's queue to B full is dropped
    // there, so the sender keeps no more undelivered than that queue holds.
    std::uint64_t window = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kPackets; ++i) {
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildUnsequencedDataPacket(*packet, "A", {"B"}, "Message");
        packet->SetBody(body.data(), kBodySize);
        packetSize = packet->GetSerializedSize();
        window = Switchboard::kDataQueueLimit / packetSize;
        counter->delivered.WaitBelow(static_cast<std::uint64_t>(i), window);
        while (a.SendToAddress(packet, routerAddress) == SwitchboardResult::BufferFull)
            std::this_thread::yield();
    }
    if (!WaitUntil(kWaitLimit, [&] { return counter->delivered.Get() == kPackets; })) {
        std::fprintf(stderr, "%llu of %d packets arrived\n", static_cast<unsigned long long>(counter->delivered.Get()),
                     kPackets);
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Every routed packet has an information line; a relay at speed logs
    // warnings and worse only.
    PPL_GetLog().SetLevel(2);
    std::uint32_t packetSize = 0;
    if (argc > 1 && std::string_view(argv[1]) == "only") {
        const double relay = RunRelay(packetSize);
        if (relay < 0) {
            std::fprintf(stderr, "relay run failed\n");
            return 1;
        }
        std::printf("Switchboard relay %8.3f s %12.0f packets/s\n", relay, kPackets / relay);
        return 0;
    }
    // One run takes a fraction of a second, so a busy moment of the machine
    // swings it: the two sides run in turns and the medians are reported.
    std::vector<double> relayTimes;
    std::vector<double> tcpTimes;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double relay = RunRelay(packetSize);
        if (relay < 0) {
            std::fprintf(stderr, "relay run failed\n");
            return 1;
        }
        const double tcp = TimeLoopbackTcp(std::uint64_t{packetSize} * kPackets, packetSize, true);
        if (tcp < 0) {
            std::fprintf(stderr, "TCP run failed\n");
            return 1;
        }
        relayTimes.push_back(relay);
        tcpTimes.push_back(tcp);
        ratios.push_back(tcp / relay);
    }
    const std::uint64_t totalBytes = std::uint64_t{packetSize} * kPackets;
    const double tcp = Median(tcpTimes);
    std::printf("%d packets of %u bytes (%u of body), A -> router -> B on 127.0.0.1, median of %d rounds in turns\n",
                kPackets, packetSize, kBodySize, kRounds);
    Report("Switchboard relay", Median(relayTimes), totalBytes, tcp);
    Report("raw TCP, same two hops", tcp, totalBytes, tcp);
    std::printf("median of the rounds' ratios: %.1f%% of raw TCP\n", 100.0 * Median(ratios));
    return 0;
}
