// The chat round trip between two members: alice's headless client sends
// 1,000 signed, compressed chat messages to bob through the rig's router
// (the loopback server, the router and both clients are programs of their
// own on 127.0.0.1), one at a time, each timed from the command to alice's
// event that bob's answer came back (so each figure also holds two short
// pipe hops between this program and alice's). Beside it, in the same run,
// a raw TCP ping-pong of the same count of 64-byte messages on 127.0.0.1.
// Prints the median and the 99th percentile of each. Run by hand, in the
// loopback-only wrapper: scripts/loopback-only build/bench/chat_round_trip_bench
#include "tests/support/PeerRig.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using tulk::test::PeerProgram;
using tulk::test::PeerRig;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 1000;
constexpr int kWarmUp = 20;
constexpr std::size_t kPingBytes = 64;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "chat_round_trip_bench: %s\n", what.c_str());
    std::exit(1);
}

double Microseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::micro>(span).count();
}

// The value below which the share of the sorted samples lies.
double Percentile(std::vector<double> samples, double share)
{
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(at, samples.size() - 1)];
}

void Report(const char* what, const std::vector<double>& samples)
{
    std::printf("%-44s median %8.1f us   p99 %8.1f us   (%zu messages)\n", what, Percentile(samples, 0.5),
                Percentile(samples, 0.99), samples.size());
}

// One chat message from alice to bob and back; the time it took.
double ChatOnce(PeerProgram& alice, int sent)
{
    const auto start = Clock::now();
    const std::string answer = alice.Command("send " + PeerRig::kBob + " 30 0 hello bob, message " +
                                             std::to_string(sent));
    if (answer.rfind("ok ", 0) != 0)
        Fail("the chat message was not sent: " + answer);
    // Polled finely: the rig's own wait sleeps 2 ms between looks.
    const std::string prefix = "reply " + PeerRig::kBob;
    const auto deadline = start + std::chrono::seconds(30);
    while (alice.Events(prefix).size() < static_cast<std::size_t>(sent)) {
        if (Clock::now() >= deadline)
            Fail("no answer to message " + std::to_string(sent));
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return Microseconds(Clock::now() - start);
}

std::vector<double> ChatRoundTrips()
{
    PeerRig rig;
    if (!rig.IsRunning())
        Fail("the peer rig did not start");
    if (const std::string failed = rig.SignInBoth(); !failed.empty())
        Fail(failed);
    int sent = 0;
    for (int i = 0; i < kWarmUp; ++i)
        (void)ChatOnce(rig.A(), ++sent);
    std::vector<double> samples;
    for (int i = 0; i < kMessages; ++i)
        samples.push_back(ChatOnce(rig.A(), ++sent));
    if (rig.B().Events("request " + PeerRig::kAlice).size() != static_cast<std::size_t>(sent))
        Fail("bob did not see every message");
    if (!rig.Stop())
        Fail("a program of the rig did not end cleanly");
    return samples;
}

bool Exchange(int fd, std::array<char, kPingBytes>& buffer, bool sendFirst)
{
    const auto move = [fd, &buffer](bool out) {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = out ? send(fd, buffer.data() + done, buffer.size() - done, MSG_NOSIGNAL)
                                  : recv(fd, buffer.data() + done, buffer.size() - done, 0);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    return sendFirst ? move(true) && move(false) : move(false) && move(true);
}

std::vector<double> TcpPingPong()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("no loopback listener");
    const int total = kWarmUp + kMessages;
    std::thread echo([listener, total] {
        const int peer = accept(listener, nullptr, nullptr);
        const int on = 1;
        (void)setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::array<char, kPingBytes> buffer {};
        for (int i = 0; i < total && Exchange(peer, buffer, false); ++i) {
        }
        close(peer);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("no loopback connection");
    std::array<char, kPingBytes> buffer {};
    std::vector<double> samples;
    for (int i = 0; i < total; ++i) {
        const auto start = Clock::now();
        if (!Exchange(fd, buffer, true))
            Fail("the ping-pong broke off");
        if (i >= kWarmUp)
            samples.push_back(Microseconds(Clock::now() - start));
    }
    close(fd);
    echo.join();
    close(listener);
    return samples;
}

} // namespace

int main()
{
    const std::vector<double> chat = ChatRoundTrips();
    const std::vector<double> tcp = TcpPingPong();
    Report("chat A -> router -> B -> reply", chat);
    Report("raw TCP ping-pong on 127.0.0.1 (64 bytes)", tcp);
    return 0;
}
