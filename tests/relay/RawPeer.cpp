/*
 * Plays the far end of a relay connection over blocking loopback sockets. Received bytes gather in
 * m_received until a whole frame can be peeked, cut off and parsed; Read, ReadSkipping and LogIn
 * all rest on that step, while Send turns a packet into bytes for SendBytes. A peer gets its
 * socket from Connect or from RawListener::Accept and closes it when destroyed. Reads wait in poll
 * before they call recv, which is where their time-outs come from.
 */
#include "tests/relay/RawPeer.h"

#include "relay/MemSinkWriter.h"
#include "relay/SwitchboardFrame.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tulk::test {

namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A signal (a profiler's or a fuzzer's timer) ends a wait early; the wait
// goes on for the rest of its time.
bool WaitReadable(int socket, int timeoutMs)
{
    // The end is fixed once, before the loop, so that repeated signals cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd entry{socket, POLLIN, 0};
        const int ready = poll(&entry, 1, timeoutMs);
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With 5000 ms asked and a signal after 1200, the next poll gets 3800. A deadline already
        // past gives 0, because a negative time-out would make poll wait without end.
        timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
}

ssize_t Receive(int socket, std::uint8_t* buffer, std::size_t size)
{
    ssize_t count = 0;
    do
        count = recv(socket, buffer, size, 0);
    while (count < 0 && errno == EINTR);
    return count;
}

} // namespace

RawPeer::~RawPeer()
{
    if (m_socket >= 0)
        close(m_socket);
}

// The source is left with -1, so its destructor does not close the descriptor that this peer now
// owns.
RawPeer::RawPeer(RawPeer&& other) noexcept
    : m_socket(std::exchange(other.m_socket, -1)), m_received(std::move(other.m_received))
{
}

bool RawPeer::Connect(std::uint16_t port)
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    return m_socket >= 0 && connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool RawPeer::SendBytes(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of raising
        // SIGPIPE, which would end the test process by default. A short send moves done forward
        // and the loop sends the rest.
        const ssize_t sent = send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

bool RawPeer::Send(const SwitchboardPacket& packet)
{
    return SendBytes(Serialized(packet));
}

SwitchboardPacketPtr RawPeer::Read(int timeoutMs)
{
    std::vector<std::uint8_t> frame;
    if (!ReadFrame(frame, timeoutMs))
        return nullptr;
    SwitchboardPacketPtr packet = NewSwitchboardPacket();
    // The frame has already left m_received here, so one that cannot be parsed is lost and the
    // next Read starts after it.
    if (ReadSwitchboardFrame(frame.data(), frame.size(), *packet).status != FrameStatus::Complete)
        return nullptr;
    return packet;
}

bool RawPeer::ReadFrame(std::vector<std::uint8_t>& frame, int timeoutMs)
{
    for (;;) {
        // The buffer is looked at before the socket, since one recv can bring several frames: the
        // later ones are served from m_received without waiting.
        const FrameResult peek = PeekSwitchboardFrame(m_received.data(), m_received.size());
        if (peek.status == FrameStatus::Complete) {
            frame.assign(m_received.begin(), m_received.begin() + peek.size);
            m_received.erase(m_received.begin(), m_received.begin() + peek.size);
            return true;
        }
        if (peek.status != FrameStatus::Incomplete)
            return false;
        // The time-out counts anew for each wait, so a frame that arrives in pieces may take
        // longer in all.
        if (!WaitReadable(m_socket, timeoutMs))
            return false;
        std::uint8_t buffer[65536];
        const ssize_t count = Receive(m_socket, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        m_received.insert(m_received.end(), buffer, buffer + count);
    }
}

SwitchboardPacketPtr RawPeer::ReadSkipping(SwitchboardPacketType skipped, int timeoutMs)
{
    for (;;) {
        SwitchboardPacketPtr packet = Read(timeoutMs);
        if (!packet || !packet->IsType(skipped))
            return packet;
    }
}

bool RawPeer::WaitClosed(int timeoutMs)
{
    for (;;) {
        if (!WaitReadable(m_socket, timeoutMs))
            return false;
        std::uint8_t buffer[65536];
        const ssize_t count = Receive(m_socket, buffer, sizeof buffer);
        // A reset counts as closed too: a side that closes with unread input may send a reset
        // instead of an orderly end.
        if (count == 0 || (count < 0 && errno == ECONNRESET))
            return true;
        if (count < 0)
            return false;
    }
}

bool RawPeer::LogIn()
{
    SwitchboardPacket open;
    BuildOpenPacket(open);
    if (!Send(open))
        return false;
    const SwitchboardPacketPtr answer = Read();
    // The first packet back must be the OPRS; any other type fails the login.
    return answer && answer->IsType(SwitchboardPacketType::OPRS);
}

RawListener::RawListener()
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(m_socket, 16);
    // Port 0 in the bind lets the system choose, so the real number has to be read back from the
    // socket.
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

RawListener::~RawListener()
{
    close(m_socket);
}

RawPeer RawListener::Accept(int timeoutMs)
{
    if (!WaitReadable(m_socket, timeoutMs))
        return RawPeer();
    // A failed accept gives -1, which makes the same empty peer as the time-out does.
    return RawPeer(accept(m_socket, nullptr, nullptr));
}

bool RawListener::AnswerLogin(RawPeer& peer)
{
    const SwitchboardPacketPtr open = peer.Read();
    if (!open || !open->IsType(SwitchboardPacketType::OPEN))
        return false;
    SwitchboardPacket response;
    BuildOpenResponsePacket(response);
    return peer.Send(response);
}

ClosedPort::ClosedPort()
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    close(m_socket);
}

std::vector<std::uint8_t> Serialized(const SwitchboardPacket& packet)
{
    MemSinkWriter writer;
    (void)packet.Serialize(writer);
    return writer.Data();
}

} // namespace tulk::test
