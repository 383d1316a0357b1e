// A media stream of 5 MB and of 50 MB from member A through a router to
// member B on loopback, each of the three in a process of its own (forked
// from this one, so each side's peak resident memory is its own), in chunks
// of 16384 and of 100000 bytes; B hashes what it reads and the hash is
// checked against what A wrote. Beside it, plain TCP moving the same bytes
// through a forwarding thread (the relay's two hops) in this process.
//
// A is the network core writing as a picture send does (StreamWriteWaiter);
// B is a stream manager over a bare Switchboard, reading on its own thread.
//
// Usage: stream_bench
#include "bench/LoopbackTcp.h"
#include "core/Log.h"
#include "netcore/IPeerStreamSink.h"
#include "netcore/IVadroNetDatabase.h"
#include "netcore/IncomingPeerStream.h"
#include "netcore/NetCoreFields.h"
#include "netcore/OutgoingPeerStream.h"
#include "netcore/StreamWriteWaiter.h"
#include "netcore/VadroNetCore.h"
#include "relay/Switchboard.h"
#include "tests/netcore/StreamPeer.h"
#include "tests/netcore/TransferEvents.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWaitLimit {300};
const std::string kClientA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kClientB = "FEDCBA9876543210FEDCBA9876543210";
constexpr std::size_t kWriteSize = 65536;

class QuietLog : public ILogOutHandler {
public:
    void Write(const char*, PPL_LogLevel) override {}
};

// What each forked side tells the parent at its end.
struct SideReport {
    int ok = 0;
    double seconds = 0; // steady time of the side's mark (A: start, B: all read)
    std::uint64_t bytes = 0;
    std::uint64_t hash = 0;
    long peakKb = 0;
};

double SteadySeconds()
{
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

long PeakResidentKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The stream's bytes: the same on both sides without holding them.
void FillBlock(std::vector<char>& block, std::uint64_t offset)
{
    std::uint64_t state = offset * 0x9E3779B97F4A7C15ull + 1;
    for (char& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
}

std::uint64_t Fnv(std::uint64_t hash, const char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001B3ull;
    return hash;
}

constexpr std::uint64_t kFnvStart = 0xCBF29CE484222325ull;

std::uint64_t ExpectedHash(std::uint64_t total)
{
    std::vector<char> block(kWriteSize);
    std::uint64_t hash = kFnvStart;
    for (std::uint64_t at = 0; at < total; at += kWriteSize) {
        FillBlock(block, at);
        hash = Fnv(hash, block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kWriteSize, total - at)));
    }
    return hash;
}

PPL_SockAddr Loopback(std::uint16_t port)
{
    return LoopbackAddress(port);
}

bool WriteAll(int fd, const void* bytes, std::size_t length)
{
    return write(fd, bytes, length) == static_cast<ssize_t>(length);
}

bool ReadAll(int fd, void* bytes, std::size_t length)
{
    auto* at = static_cast<char*>(bytes);
    while (length > 0) {
        const ssize_t got = read(fd, at, length);
        if (got <= 0)
            return false;
        at += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// Blocks until the parent closes its end.
void AwaitParent(int fd)
{
    char byte = 0;
    while (read(fd, &byte, 1) > 0) {
    }
}

// Wakes B's reader when data or the end arrived.
class ReadySignal : public IPeerStreamSink {
public:
    void OnStreamEvent() override
    {
        {
            std::lock_guard guard(m_mutex);
            m_ready = true;
        }
        m_changed.notify_one();
    }
    void OnStreamText(const std::string*) override {}
    void Wait()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait_for(guard, std::chrono::milliseconds(10), [&] { return m_ready; });
        m_ready = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
};

int RunRouter(int reportFd, int stopFd)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    std::uint16_t port = 0;
    if (router.StartListener(0) != SwitchboardResult::NoError || !router.GetListenPort(port))
        return 1;
    (void)WriteAll(reportFd, &port, sizeof port);
    // B first: the sender starts once its peer can be reached.
    if (!WaitUntil(kWaitLimit, [&] { return router.IsClientAnnounced(kClientB) == SwitchboardResult::NoError; }))
        return 1;
    const char ready = 'b';
    (void)WriteAll(reportFd, &ready, 1);
    AwaitParent(stopFd);
    SideReport report;
    report.ok = 1;
    report.peakKb = PeakResidentKb();
    return WriteAll(reportFd, &report, sizeof report) ? 0 : 1;
}

int RunReceiver(std::uint16_t routerPort, int reportFd)
{
    const auto events = MakeRefCounted<tulk::test::TransferEvents>();
    SideReport report;
    {
        tulk::test::StreamPeer b(kClientB, events.get(), false);
        if (b.Relay().ConnectIfNew(Loopback(routerPort), 0, 0) != SwitchboardResult::NoError)
            return 1;
        if (!WaitUntil(kWaitLimit, [&] { return !events->MediaStreams().empty(); }))
            return 1;
        const RefPtr<IncomingPeerStream> stream = events->MediaStreams()[0];
        const auto signal = MakeRefCounted<ReadySignal>();
        stream->SetDataSink(signal.get());
        std::vector<char> buffer(262144);
        std::uint64_t hash = kFnvStart;
        const auto deadline = SteadyClock::now() + kWaitLimit;
        for (;;) {
            int count = 0;
            const int result = stream->Read(buffer.data(), static_cast<int>(buffer.size()), count);
            if (result == VNC_Closed)
                break;
            if (result != VNC_OK || SteadyClock::now() > deadline)
                return 1;
            if (count == 0) {
                signal->Wait();
                continue;
            }
            hash = Fnv(hash, buffer.data(), static_cast<std::size_t>(count));
            report.bytes += static_cast<std::uint64_t>(count);
            count = 0;
        }
        report.seconds = SteadySeconds();
        report.hash = hash;
        std::string word;
        report.ok = stream->GetCloseDescriptor(word) == VNC_OK && word == "Complete";
        stream->SetDataSink(nullptr);
    }
    report.peakKb = PeakResidentKb();
    return WriteAll(reportFd, &report, sizeof report) ? 0 : 1;
}

// B behind the router, as A's core looks it up.
class RouterDatabase : public IVadroNetDatabase {
public:
    explicit RouterDatabase(std::uint16_t port) : m_port(port) {}
    int GetPeerIdentity(const std::string&, int, PeerNetworkIdentity& identity) override
    {
        identity.homeProxyHost = "127.0.0.1";
        identity.homeProxyPort = m_port;
        identity.homeProxyNodeId = "router";
        identity.statusCode = "0001";
        return VNC_OK;
    }
    int UpdatePeerIdentity(const std::string&, int, const PeerNetworkIdentity&) override { return VNC_OK; }
    void GetScreenName(std::string& name) override { name = "A"; }

private:
    std::uint16_t m_port;
};

int RunSender(std::uint16_t routerPort, std::uint64_t total, int chunkSize, int reportFd, int stopFd)
{
    const auto events = MakeRefCounted<tulk::test::TransferEvents>();
    const auto database = MakeRefCounted<RouterDatabase>(routerPort);
    if (VadroNetCore::Startup(events.get(), database.get()) != VNC_OK)
        return 1;
    VadroNetCore& core = *GetVadroNetCore();
    core.SetProperty("ClientGUID", kClientA);
    SideReport report;
    if (core.GoOnline(0) == VNC_OK && core.SetHomeProxy("127.0.0.1", routerPort, "router") == VNC_OK) {
        report.seconds = SteadySeconds();
        RefPtr<OutgoingPeerStream> stream;
        int chunk = chunkSize;
        if (core.OpenPeerStream(kClientB, "<StreamDescriptor/>", "BENCH", &chunk, &stream, true) == VNC_OK) {
            const auto waiter = MakeRefCounted<StreamWriteWaiter>(stream.get(), Clock::Real());
            stream->SetWritableSink(waiter.get());
            std::vector<char> block(kWriteSize);
            bool ok = true;
            for (std::uint64_t at = 0; ok && at < total; at += kWriteSize) {
                FillBlock(block, at);
                const auto length = static_cast<int>(std::min<std::uint64_t>(kWriteSize, total - at));
                ok = waiter->Write(block.data(), length, StreamWriteWaiter::kWaitMs) == VNC_OK;
            }
            stream->SetWritableSink(nullptr);
            ok = stream->Close(&NetCoreField::Complete) == VNC_OK && ok;
            report.ok = ok;
            report.bytes = total;
        }
        AwaitParent(stopFd);
    }
    report.peakKb = PeakResidentKb();
    (void)VadroNetCore::Shutdown();
    return WriteAll(reportFd, &report, sizeof report) ? 0 : 1;
}

} // namespace

namespace {

// One side in a child process: runs `body` with the write end of its report
// pipe and the read end of its stop pipe, then exits.
struct Child {
    pid_t pid = -1;
    int reportFd = -1; // parent reads
    int stopFd = -1;   // parent closes to let the child end
};

template <class Body>
Child Fork(Body body)
{
    int report[2];
    int stop[2];
    if (pipe(report) != 0 || pipe(stop) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        close(stop[1]);
        const auto log = MakeRefCounted<QuietLog>();
        PPL_GetLog().SetHandler(log.get());
        _exit(body(report[1], stop[0]));
    }
    close(report[1]);
    close(stop[0]);
    return {pid, report[0], stop[1]};
}

bool Finish(Child& child, SideReport& report)
{
    close(child.stopFd);
    const bool read = ReadAll(child.reportFd, &report, sizeof report);
    close(child.reportFd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct RunResult {
    bool ok = false;
    double seconds = 0;
    long peakA = 0;
    long peakB = 0;
    long peakRouter = 0;
};

RunResult RunStream(std::uint64_t total, int chunkSize)
{
    RunResult result;
    Child router = Fork([](int reportFd, int stopFd) { return RunRouter(reportFd, stopFd); });
    std::uint16_t port = 0;
    if (router.pid < 0 || !ReadAll(router.reportFd, &port, sizeof port))
        return result;
    Child b = Fork([port](int reportFd, int) { return RunReceiver(port, reportFd); });
    char ready = 0;
    if (b.pid < 0 || !ReadAll(router.reportFd, &ready, 1))
        return result;
    Child a = Fork([=](int reportFd, int stopFd) { return RunSender(port, total, chunkSize, reportFd, stopFd); });
    if (a.pid < 0)
        return result;
    SideReport atB;
    SideReport atA;
    SideReport atRouter;
    const bool bOk = Finish(b, atB);
    const bool aOk = Finish(a, atA);
    const bool routerOk = Finish(router, atRouter);
    result.ok = bOk && aOk && routerOk && atA.ok && atB.ok && atB.bytes == total && atB.hash == ExpectedHash(total);
    if (!result.ok)
        std::fprintf(stderr, "run of %llu bytes in chunks of %d failed: A %d, B %d (%llu bytes, hash %s)\n",
                     static_cast<unsigned long long>(total), chunkSize, atA.ok, atB.ok,
                     static_cast<unsigned long long>(atB.bytes),
                     atB.hash == ExpectedHash(total) ? "matches" : "differs");
    result.seconds = atB.seconds - atA.seconds;
    result.peakA = atA.peakKb;
    result.peakB = atB.peakKb;
    result.peakRouter = atRouter.peakKb;
    return result;
}

} // namespace

int main()
{
    const auto log = MakeRefCounted<QuietLog>();
    PPL_GetLog().SetHandler(log.get());
    constexpr std::uint64_t kSmall = 5'000'000;
    constexpr std::uint64_t kLarge = 50'000'000;
    std::printf("media stream A -> router -> B on 127.0.0.1, one process per member\n");
    std::printf("%-10s %-7s %9s %10s %12s %12s %12s\n", "bytes", "chunk", "seconds", "MB/s", "peak A KiB",
                "peak B KiB", "router KiB");
    int failures = 0;
    for (const int chunk : {16384, 100000}) {
        for (const std::uint64_t total : {kSmall, kLarge, 4 * kLarge}) {
            const RunResult run = RunStream(total, chunk);
            if (!run.ok) {
                ++failures;
                continue;
            }
            std::printf("%-10llu %-7d %9.3f %10.1f %12ld %12ld %12ld\n", static_cast<unsigned long long>(total), chunk,
                        run.seconds, static_cast<double>(total) / run.seconds / 1e6, run.peakA, run.peakB,
                        run.peakRouter);
        }
    }
    // Forks are done: this process may start threads now.
    const double tcp = TimeLoopbackTcp(kLarge, kWriteSize, true);
    if (tcp < 0) {
        std::fprintf(stderr, "TCP run failed\n");
        return 1;
    }
    std::printf("raw TCP, same two hops, 50 MB:  %9.3f s %10.1f MB/s\n", tcp, static_cast<double>(kLarge) / tcp / 1e6);
    return failures == 0 ? 0 : 1;
}
