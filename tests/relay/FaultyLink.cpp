/*
 * Accepts loopback connections on a background thread, opens a second one to the target port for
 * each, and passes relay frames between the two. Received bytes gather per direction until a whole
 * frame can be cut off; a random roll then decides the fate of the frame types open to faults.
 * Forward returns when either side closes or fails, or on Kill or shutdown, and Run then closes
 * both sockets and accepts again.
 */
#include "tests/relay/FaultyLink.h"

#include "protocol/SwitchboardHeaders.h"
#include "relay/SwitchboardFrame.h"
#include "relay/SwitchboardPacket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tulk::test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using T = SwitchboardPacketType;

sockaddr_in LoopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Repeats because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the test process.
bool SendAll(int socket, const Bytes& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One direction of a forwarded connection: the bytes received so far and the
// frames they hold.
struct Direction {
    int from = -1;
    int to = -1;
    bool towardsTarget = false;
    Bytes pending;
    // At most one frame waiting to be overtaken. Only the direction towards the target fills it.
    Bytes held;

    // Takes out the next whole frame; false when it has not all come.
    bool NextFrame(Bytes& frame, SwitchboardPacket& packet)
    {
        if (pending.size() < 8)
            return false;
        const FrameResult result = ReadSwitchboardFrame(pending.data(), pending.size(), packet);
        if (result.status == FrameStatus::Incomplete)
            return false;
        // The Switchboards send nothing else; a broken frame goes on as it
        // is and the receiver judges it.
        const std::size_t size = result.size == 0 ? pending.size() : result.size;
        // A reported size of 0 takes everything pending, so each successful call removes bytes and
        // the caller's loop comes to an end.
        frame.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
        return true;
    }
};

} // namespace

FaultyLink::FaultyLink(std::uint16_t targetPort, std::uint32_t seed, Odds odds)
    : m_targetPort(targetPort), m_seed(seed), m_odds(odds)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, which getsockname then reads back for Port(). If
    // a step fails, m_port stays 0 and no thread is started, which is why the destructor checks
    // joinable.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

FaultyLink::~FaultyLink()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

void FaultyLink::Run()
{
    while (!m_stop) {
        // The 20 ms limit lets the loop notice m_stop when nobody connects.
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        const int target = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = LoopbackAddress(m_targetPort);
        if (::connect(target, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Counted before Forward, which adds the number to its seed. A failed connect is not
            // counted, and the client is closed all the same.
            ++m_connections;
            Forward(client, target);
        }
        // Closed without a goodbye: both sides take it for a lost connection.
        const linger abort{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::setsockopt(target, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(client);
        ::close(target);
    }
}

void FaultyLink::Forward(int client, int target)
{
    // Each connection draws its own repeatable series: with seed 7 the first uses 8 and the second
    // 9.
    std::mt19937 random(m_seed + static_cast<std::uint32_t>(m_connections));
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    Direction directions[2];
    directions[0].from = client;
    directions[0].to = target;
    directions[0].towardsTarget = true;
    directions[1].from = target;
    directions[1].to = client;
    // A Kill asked while no connection was being forwarded is forgotten here and does not cut the
    // new one.
    m_kill = false;
    while (!m_stop && !m_kill) {
        pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
        // The short wait limits how long a held frame can stay back when no other traffic comes to
        // release it.
        const int ready = ::poll(fds, 2, 2);
        if (ready < 0)
            return;
        if (ready == 0) {
            // Quiet: what was held back goes now.
            for (Direction& direction : directions) {
                if (!direction.held.empty() && !SendAll(direction.to, direction.held))
                    return;
                direction.held.clear();
            }
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error count as well, so that recv runs, reports the end and lets Forward
            // return.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            Direction& direction = directions[i];
            std::uint8_t buffer[65536];
            const ssize_t n = ::recv(direction.from, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            direction.pending.insert(direction.pending.end(), buffer, buffer + n);
            Bytes frame;
            SwitchboardPacket packet;
            while (direction.NextFrame(frame, packet)) {
                const T type = packet.Type();
                // What will be sent: emptied to drop the frame, doubled to send it twice.
                Bytes out = frame;
                if (direction.towardsTarget && (type == T::SDTA || type == T::AKWN)) {
                    int number = -1;
                    if (type == T::SDTA && packet.GetIntHeader(SwitchboardHeader::SeqNum, number) &&
                        number == m_dropOnce) {
                        // Reset at once, so a resent copy of the same number is not caught again
                        // and takes its chance with the ordinary roll.
                        m_dropOnce = -1;
                        out.clear();
                    } else {
                        // One roll is cut into adjoining bands. With the default odds, below 0.01
                        // drops, from 0.01 to 0.02 doubles and from 0.02 to 0.04 holds, so 0.035
                        // holds the frame. If one is already held, that roll sends the frame
                        // normally.
                        const double roll = chance(random);
                        if (roll < m_odds.drop) {
                            out.clear();
                        } else if (roll < m_odds.drop + m_odds.duplicate) {
                            out.insert(out.end(), frame.begin(), frame.end());
                        } else if (roll < m_odds.drop + m_odds.duplicate + m_odds.hold && direction.held.empty()) {
                            direction.held = frame;
                            out.clear();
                            // Leaves before the counter below, since a held frame is late and not
                            // lost.
                            continue;
                        }
                    }
                    if (out.empty())
                        ++m_dropped;
                } else if (!direction.towardsTarget && (type == T::SACK || type == T::SEQR)) {
                    const double roll = chance(random);
                    if (roll < m_odds.drop) {
                        out.clear();
                        ++m_dropped;
                    } else if (type == T::SACK && roll < m_odds.drop + m_odds.duplicate) {
                        // A SEQR whose roll falls in this band goes through once.
                        out.insert(out.end(), frame.begin(), frame.end());
                    }
                }
                if (!out.empty() && !SendAll(direction.to, out))
                    return;
                // Runs only after a frame has really been sent, which makes the swap: with 2 held
                // and 3 sent, the target gets 3, then 2. If 3 is dropped, 2 keeps waiting for a
                // later frame or a quiet moment.
                if (!direction.held.empty() && !out.empty()) {
                    if (!SendAll(direction.to, direction.held))
                        return;
                    direction.held.clear();
                }
            }
        }
    }
}

} // namespace tulk::test
