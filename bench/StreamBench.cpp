// A media stream of 5 MB and of 50 MB from member A through the router to
// member B on loopback, in the peer rig's processes (the router program and
// two headless clients signed in at the loopback server), in chunks of
// 16384 and of 100000 bytes: A writes as the window allows, B reads on a
// thread of its own and hashes what it reads, and the hashes must match.
// Each run starts fresh processes, so the peak resident memory of each side
// (VmHWM) belongs to that stream's length alone. Beside it, plain TCP moving
// 50 MB through a forwarding thread (the relay's two hops) in this process,
// its ends doing the streams' own work: the sender cuts the same blocks from
// the same pattern and hashes them, the receiver hashes what it reads.
//
// Usage: stream_bench
#include "bench/LoopbackTcp.h"
#include "tests/support/PeerRig.h"
#include "tests/support/StreamPattern.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using SteadyClock = std::chrono::steady_clock;
using tulk::test::PeerProgram;
using tulk::test::PeerRig;
using tulk::test::StreamHash;

constexpr std::uint64_t kSmall = 5'000'000;
constexpr std::uint64_t kLarge = 50'000'000;

// The peak resident memory of a running process in KiB; -1 when unknown.
long PeakKib(const PeerProgram& program)
{
    std::ifstream status("/proc/" + std::to_string(program.GetPid()) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    long peakA = 0;
    long peakB = 0;
    long peakRouter = 0;
};

Run RunStream(std::uint64_t total, int chunk)
{
    Run run;
    PeerRig rig;
    if (!rig.IsRunning() || rig.A().Command("signin").rfind("ok ", 0) != 0 ||
        rig.B().Command("signin").rfind("ok ", 0) != 0 ||
        rig.A().Command("identify " + PeerRig::kBob) != "ok 0001" ||
        rig.B().Command("identify " + PeerRig::kAlice) != "ok 0001")
        return run;
    const auto start = SteadyClock::now();
    if (rig.A().Command("sendmedia " + PeerRig::kBob + " BENCH " + std::to_string(chunk) + " " +
                        std::to_string(total) + " 1") != "ok")
        return run;
    // Event waits are bounded; a long stream may need several.
    for (int i = 0; i < 10 && !rig.B().WaitForEvents("media BENCH "); ++i) {
    }
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    if (rig.B().Events("media BENCH ").empty() || !rig.A().WaitForEvents("mediasent BENCH "))
        return run;
    const std::string sent = rig.A().Events("mediasent BENCH ").front();
    const std::string hash = sent.substr(sent.rfind(' ') + 1);
    run.ok = sent.rfind("mediasent BENCH 0 ", 0) == 0 &&
             rig.B().Events("media BENCH ").front() ==
                 "media BENCH " + std::to_string(total) + " " + hash + " Complete";
    run.seconds = seconds;
    run.peakA = PeakKib(rig.A());
    run.peakB = PeakKib(rig.B());
    run.peakRouter = PeakKib(rig.Router());
    (void)rig.Stop();
    return run;
}

// 50 MB over plain TCP through a forwarder, with the ends' work; the seconds,
// or a negative value when the bytes did not arrive whole.
double RunTcp()
{
    const std::string pattern = tulk::test::MediaPattern(1);
    StreamHash sent;
    StreamHash received;
    TcpEndWork work;
    work.bytesAt = [&](std::uint64_t offset, std::size_t length) {
        return tulk::test::MediaBlock(pattern, static_cast<std::size_t>(offset / tulk::test::kMediaBlock), length);
    };
    work.sent = [&](std::string_view bytes) { sent.Add(bytes); };
    work.received = [&](std::string_view bytes) { received.Add(bytes); };
    const double seconds = TimeLoopbackTcp(kLarge, tulk::test::kMediaBlock, true, &work);
    return sent.Text() == received.Text() ? seconds : -1;
}

} // namespace

int main()
{
    std::printf("media stream A -> router -> B on 127.0.0.1 in the peer rig's processes\n");
    const double tcp = RunTcp();
    if (tcp < 0) {
        std::fprintf(stderr, "TCP run failed\n");
        return 1;
    }
    std::printf("%-10s %-7s %9s %10s %9s %12s %12s %12s\n", "bytes", "chunk", "seconds", "MB/s", "of TCP",
                "peak A KiB", "peak B KiB", "router KiB");
    int failures = 0;
    for (const int chunk : {16384, 100000}) {
        for (const std::uint64_t total : {kSmall, kLarge}) {
            const Run run = RunStream(total, chunk);
            if (!run.ok) {
                std::fprintf(stderr, "run of %llu bytes in chunks of %d failed\n",
                             static_cast<unsigned long long>(total), chunk);
                ++failures;
                continue;
            }
            const double rate = static_cast<double>(total) / run.seconds;
            std::printf("%-10llu %-7d %9.3f %10.1f %8.1f%% %12ld %12ld %12ld\n",
                        static_cast<unsigned long long>(total), chunk, run.seconds, rate / 1e6,
                        100.0 * rate / (static_cast<double>(kLarge) / tcp), run.peakA, run.peakB, run.peakRouter);
        }
    }
    std::printf("raw TCP, same two hops, 50 MB, same pattern and hashes: %9.3f s %10.1f MB/s\n", tcp,
                static_cast<double>(kLarge) / tcp / 1e6);
    return failures == 0 ? 0 : 1;
}
