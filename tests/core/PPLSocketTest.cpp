#include "core/runtime/PPL_Socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <bit>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;

PPL_SockAddr Loopback(uint16_t port = 0)
{
    PPL_SockAddr address;
    address.SetAddress(INADDR_LOOPBACK);
    address.SetPort(port);
    return address;
}

// Waits (bounded) until the socket is ready for `events`.
bool WaitFor(const PPL_Socket& socket, short events, int ms = kWaitMs)
{
    pollfd entry {socket.GetHandle(), events, 0};
    return poll(&entry, 1, ms) == 1;
}

bool IsNonBlocking(const PPL_Socket& socket)
{
    return (fcntl(socket.GetHandle(), F_GETFL) & O_NONBLOCK) != 0;
}

// A listener on 127.0.0.1 at a port the system chose, a non-blocking client
// connected to it, and the accepted server side.
class StreamPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(listener.Open(), PPL_OK);
        ASSERT_EQ(listener.SetReuseAddress(true), PPL_OK);
        ASSERT_EQ(listener.Bind(Loopback()), PPL_OK);
        ASSERT_EQ(listener.Listen(4), PPL_OK);
        ASSERT_EQ(listener.GetLocalAddress(listenAddress), PPL_OK);

        ASSERT_EQ(client.Open(), PPL_OK);
        ASSERT_EQ(client.SetNonBlocking(true), PPL_OK);
        const int connected = client.Connect(listenAddress);
        ASSERT_TRUE(connected == PPL_OK || connected == PPL_WOULD_BLOCK) << connected;
        ASSERT_TRUE(WaitFor(client, POLLOUT));
        ASSERT_EQ(client.GetPendingError(), 0);

        ASSERT_EQ(listener.Accept(server, peerAddress), PPL_OK);
        PPL_SockAddr clientAddress;
        ASSERT_EQ(client.GetLocalAddress(clientAddress), PPL_OK);
        EXPECT_EQ(peerAddress, clientAddress);
    }

    void TearDown() override
    {
        client.Close();
        server.Close();
        listener.Close();
    }

    PPL_StreamSocket listener, client, server;
    PPL_SockAddr listenAddress, peerAddress;
};

} // namespace

TEST(PPLSockAddr, TextsAndFields)
{
    PPL_SockAddr address;
    std::string text;
    address.ToString(text);
    EXPECT_EQ(text, "0.0.0.0");
    EXPECT_EQ(address.Native().sin_family, AF_INET);
    address.SetBroadcastAddress();
    address.ToString(text);
    EXPECT_EQ(text, "255.255.255.255");

    address.SetAddress(0xC0A80102);
    address.SetPort(5271);
    address.ToString(text);
    EXPECT_EQ(text, "192.168.1.2");
    uint32_t host = 0;
    uint16_t port = 0;
    EXPECT_EQ(address.GetAddress(host), 0);
    EXPECT_EQ(address.GetPort(port), 0);
    EXPECT_EQ(host, 0xC0A80102u);
    EXPECT_EQ(port, 5271);
    EXPECT_EQ(address.Native().sin_port, htons(5271));
    address.SetAnyAddress();
    address.ToString(text);
    EXPECT_EQ(text, "0.0.0.0");
}

TEST(PPLSockAddr, OrderingUsesStoredNetworkOrder)
{
    // Equality and order look at address, family and port only.
    PPL_SockAddr a = Loopback(80), b = Loopback(80);
    b.Native().sin_zero[0] = 1;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b || b < a);

    if constexpr (std::endian::native == std::endian::little) {
        // Port 256 is stored 0x0001 and port 1 is stored 0x0100.
        EXPECT_TRUE(Loopback(256) < Loopback(1));
        EXPECT_FALSE(Loopback(1) < Loopback(256));
        // 1.0.0.0 is stored as the number 1, 0.0.0.1 as 0x01000000.
        PPL_SockAddr low, high;
        low.SetAddress(0x01000000);
        high.SetAddress(0x00000001);
        EXPECT_TRUE(low < high);
        // The address decides before the port.
        low.SetPort(1);
        high.SetPort(256);
        EXPECT_TRUE(low < high);
    }

    std::map<PPL_SockAddr, int> peers;
    peers[Loopback(1)] = 1;
    peers[Loopback(2)] = 2;
    peers[Loopback(1)] = 3;
    EXPECT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[Loopback(1)], 3);
}

namespace {

// Resolves `name` into an address whose port was set before, and checks
// that the look-up keeps the port and gives `expected`.
void ExpectResolvedKeepingPort(PPL_SockAddr& address, const char* name, const char* expected)
{
    address.SetPort(99);
    ASSERT_EQ(address.Resolve(name), PPL_OK);
    std::string text;
    address.ToString(text);
    EXPECT_EQ(text, expected);
    uint16_t port = 0;
    address.GetPort(port);
    EXPECT_EQ(port, 99);
}

} // namespace

TEST(PPLSockAddr, NumericAndEmptyLookups)
{
    PPL_SockAddr numeric;
    ExpectResolvedKeepingPort(numeric, "10.1.2.3", "10.1.2.3");
    std::string text;

    // Names that cannot be resolved leave the address as it was; neither
    // asks a name server.
    EXPECT_EQ(numeric.Resolve(""), PPL_TIMEOUT);
    EXPECT_EQ(numeric.Resolve(nullptr), PPL_TIMEOUT);
    numeric.ToString(text);
    EXPECT_EQ(text, "10.1.2.3");
}

TEST(PPLSockAddr, LocalhostByName)
{
    // "localhost" and the name of 127.0.0.1 come from the machine's hosts
    // file; a bare system without one (a minimal container) knows neither.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0)
        GTEST_SKIP() << "this system does not resolve localhost";
    freeaddrinfo(found);

    PPL_SockAddr address;
    ExpectResolvedKeepingPort(address, "localhost", "127.0.0.1");

    std::string name;
    EXPECT_EQ(Loopback().ReverseLookup(name), PPL_OK);
    EXPECT_FALSE(name.empty());
}

TEST(PPLSocket, DestroyingLeavesTheSystemSocketOpen)
{
    int handle;
    {
        PPL_Socket socket;
        EXPECT_FALSE(socket.IsOpen());
        ASSERT_EQ(socket.OpenDatagram(), PPL_OK);
        EXPECT_TRUE(socket.IsOpen());
        handle = socket.GetHandle();
    }
    EXPECT_NE(fcntl(handle, F_GETFD), -1);
    PPL_Socket owner;
    ASSERT_EQ(owner.OpenDatagram(), PPL_OK);
    EXPECT_EQ(owner.Close(), PPL_OK);
    EXPECT_FALSE(owner.IsOpen());
    EXPECT_EQ(owner.Close(), PPL_OK);
    close(handle);
}

TEST(PPLSocket, DatagramsWithBroadcastOptionSet)
{
    PPL_Socket receiver, sender;
    ASSERT_EQ(receiver.OpenDatagram(), PPL_OK);
    ASSERT_EQ(receiver.SetReuseAddress(true), PPL_OK);
    ASSERT_EQ(receiver.Bind(Loopback()), PPL_OK);
    PPL_SockAddr receiverAddress;
    ASSERT_EQ(receiver.GetLocalAddress(receiverAddress), PPL_OK);

    ASSERT_EQ(sender.OpenDatagram(), PPL_OK);
    ASSERT_EQ(sender.SetBroadcast(true), PPL_OK);
    int value = 0;
    socklen_t length = sizeof(value);
    getsockopt(sender.GetHandle(), SOL_SOCKET, SO_BROADCAST, &value, &length);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(sender.Bind(Loopback()), PPL_OK);
    PPL_SockAddr senderAddress;
    ASSERT_EQ(sender.GetLocalAddress(senderAddress), PPL_OK);

    // Nothing waiting yet: a non-blocking receive fails with EAGAIN.
    ASSERT_EQ(receiver.SetNonBlocking(true), PPL_OK);
    char buffer[64];
    PPL_SockAddr from;
    errno = 0;
    EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof(buffer), from), PPL_Socket::kSocketError);
    EXPECT_EQ(errno, EAGAIN);

    const char query[] = "query";
    EXPECT_EQ(sender.SendTo(query, sizeof(query), receiverAddress), static_cast<int>(sizeof(query)));
    ASSERT_TRUE(WaitFor(receiver, POLLIN));
    EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof(buffer), from), static_cast<int>(sizeof(query)));
    EXPECT_STREQ(buffer, "query");
    EXPECT_EQ(from, senderAddress);

    EXPECT_EQ(sender.SetBroadcast(false), PPL_OK);
    EXPECT_EQ(sender.Close(), PPL_OK);
    EXPECT_EQ(receiver.Close(), PPL_OK);
    // Calls on a closed socket fail instead of reaching descriptor 0.
    EXPECT_EQ(sender.SetBroadcast(true), PPL_SOCKET_ERROR);
    EXPECT_EQ(sender.Bind(Loopback()), PPL_SOCKET_ERROR);
}

TEST(PPLStreamSocket, ConnectFailures)
{
    // A port nobody listens on: held bound, but not listening, for the whole
    // test, so that no other program can take it meanwhile.
    PPL_StreamSocket probe;
    ASSERT_EQ(probe.Open(), PPL_OK);
    ASSERT_EQ(probe.Bind(Loopback()), PPL_OK);
    PPL_SockAddr unused;
    ASSERT_EQ(probe.GetLocalAddress(unused), PPL_OK);

    PPL_StreamSocket blocking;
    ASSERT_EQ(blocking.Open(), PPL_OK);
    EXPECT_EQ(blocking.Connect(unused), PPL_SOCKET_ERROR);
    blocking.Close();

    PPL_StreamSocket nonBlocking;
    ASSERT_EQ(nonBlocking.Open(), PPL_OK);
    ASSERT_EQ(nonBlocking.SetNonBlocking(true), PPL_OK);
    const int result = nonBlocking.Connect(unused);
    if (result == PPL_WOULD_BLOCK) {
        ASSERT_TRUE(WaitFor(nonBlocking, POLLOUT));
        EXPECT_EQ(nonBlocking.GetPendingError(), ECONNREFUSED);
    } else {
        EXPECT_EQ(result, PPL_SOCKET_ERROR);
    }
    nonBlocking.Close();

    // A non-blocking listener with nobody waiting would block.
    PPL_StreamSocket listener, accepted;
    ASSERT_EQ(listener.Open(), PPL_OK);
    ASSERT_EQ(listener.Bind(Loopback()), PPL_OK);
    ASSERT_EQ(listener.Listen(1), PPL_OK);
    ASSERT_EQ(listener.SetNonBlocking(true), PPL_OK);
    PPL_SockAddr peer;
    EXPECT_EQ(listener.Accept(accepted, peer), PPL_WOULD_BLOCK);
    EXPECT_FALSE(accepted.IsOpen());
    listener.Close();
    probe.Close();
}

TEST_F(StreamPair, SmallExchangeAndArgumentEdges)
{
    EXPECT_FALSE(IsNonBlocking(server));  // the listener blocks, so does its connection

    size_t sent = 0;
    EXPECT_EQ(client.Send("x", 0, sent), PPL_SOCKET_ERROR);
    ASSERT_EQ(client.Send("hello", 5, sent), PPL_OK);
    EXPECT_EQ(sent, 5u);

    char buffer[16];
    size_t received = 0;
    EXPECT_EQ(server.Receive(buffer, 0, received), PPL_SOCKET_ERROR);
    ASSERT_EQ(server.Receive(buffer, sizeof(buffer), received), PPL_OK);
    EXPECT_EQ(std::string(buffer, received), "hello");

    // Nothing more to read on a non-blocking socket.
    ASSERT_EQ(server.SetNonBlocking(true), PPL_OK);
    EXPECT_EQ(server.Receive(buffer, sizeof(buffer), received), PPL_WOULD_BLOCK);
}

TEST_F(StreamPair, PartialSendsArriveWholeAndInOrder)
{
    ASSERT_EQ(server.SetNonBlocking(true), PPL_OK);
    // Small buffers, so that the connection fills up on any machine.
    const int bufferSize = 64 << 10;
    setsockopt(client.GetHandle(), SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
    setsockopt(server.GetHandle(), SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    std::vector<unsigned char> data(8 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + (i >> 13));

    // Fill the connection until the sender would block: some sends take
    // only part of what they are offered.
    size_t offset = 0;
    bool sawPartial = false, sawWouldBlock = false;
    std::vector<unsigned char> got;
    got.reserve(data.size());
    std::vector<unsigned char> buffer(64 << 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < data.size() && std::chrono::steady_clock::now() < deadline) {
        if (offset < data.size()) {
            size_t sent = 0;
            const int result = client.Send(data.data() + offset, data.size() - offset, sent);
            if (result == PPL_OK) {
                sawPartial |= sent < data.size() - offset;
                offset += sent;
            } else {
                ASSERT_EQ(result, PPL_WOULD_BLOCK);
                sawWouldBlock = true;
            }
        }
        if (!sawWouldBlock && offset < data.size())
            continue;  // drain only once the sender has hit a full connection
        pollfd entry {server.GetHandle(), POLLIN, 0};
        if (poll(&entry, 1, 100) != 1)
            continue;
        size_t received = 0;
        const int result = server.Receive(buffer.data(), buffer.size(), received);
        if (result == PPL_OK)
            got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received));
        else
            ASSERT_EQ(result, PPL_WOULD_BLOCK);
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(sawWouldBlock);
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

TEST_F(StreamPair, ClosedPeer)
{
    size_t sent = 0;
    ASSERT_EQ(client.Send("bye", 3, sent), PPL_OK);
    client.Close();

    // The bytes sent before the close come first, then the close itself.
    char buffer[8];
    size_t received = 0;
    ASSERT_EQ(server.Receive(buffer, sizeof(buffer), received), PPL_OK);
    EXPECT_EQ(received, 3u);
    received = 99;
    EXPECT_EQ(server.Receive(buffer, sizeof(buffer), received), PPL_CLOSED);
    EXPECT_EQ(received, 99u);

    // Sending to a peer that is gone fails instead of raising SIGPIPE.
    int result = PPL_OK;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result == PPL_OK && std::chrono::steady_clock::now() < deadline) {
        result = server.Send("more", 4, sent);
        if (result == PPL_OK)
            poll(nullptr, 0, 10);  // let the reset come back
    }
    EXPECT_EQ(result, PPL_SOCKET_ERROR);
}

TEST_F(StreamPair, AcceptedFromNonBlockingListenerIsNonBlocking)
{
    ASSERT_EQ(listener.SetNonBlocking(true), PPL_OK);
    PPL_StreamSocket second, accepted;
    ASSERT_EQ(second.Open(), PPL_OK);
    ASSERT_EQ(second.Connect(listenAddress), PPL_OK);  // blocking connect
    ASSERT_TRUE(WaitFor(listener, POLLIN));
    PPL_SockAddr peer;
    ASSERT_EQ(listener.Accept(accepted, peer), PPL_OK);
    EXPECT_TRUE(IsNonBlocking(accepted));
    accepted.Close();
    second.Close();
}
