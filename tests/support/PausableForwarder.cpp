/*
 * Relays bytes between loopback clients and one loopback port, on a thread the constructor starts
 * once the listener is open. The thread alone owns the list of socket pairs; other threads reach
 * it only through the atomic pause and stop flags, which it reads on each pass. A pause leaves the
 * pairs out of the poll set, while new connections are still accepted. The destructor sets the
 * stop flag and joins the thread before it closes the listener that the thread polls.
 */
#include "tests/support/PausableForwarder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <vector>

namespace tulk::test {

namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Everything, or false when the other end is gone.
bool WriteAll(int socket, const char* bytes, std::size_t length)
{
    while (length > 0) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
        // connection an error return instead of a SIGPIPE, which could end the test program.
        const ssize_t written = ::send(socket, bytes, length, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

PausableForwarder::PausableForwarder(std::uint16_t target) : m_target(target)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port; getsockname writes the chosen one back into this
    // variable.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

PausableForwarder::~PausableForwarder()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void PausableForwarder::Run()
{
    // Each accepted connection with its own to the target.
    std::vector<std::pair<int, int>> links;
    std::array<char, 65536> buffer {};
    while (!m_stop) {
        std::vector<pollfd> watched {{m_listener, POLLIN, 0}};
        if (!m_paused)
            for (const auto& [near, far] : links) {
                watched.push_back({near, POLLIN, 0});
                watched.push_back({far, POLLIN, 0});
            }
        // A short wait, so that a stop or a change of pause is seen soon.
        if (::poll(watched.data(), watched.size(), 20) <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            const int near = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int far = near < 0 ? -1 : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = Loopback(m_target);
            if (far >= 0 && ::connect(far, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
                links.emplace_back(near, far);
            } else {
                for (const int socket : {near, far})
                    if (socket >= 0)
                        ::close(socket);
            }
        }
        std::vector<std::pair<int, int>> kept;
        for (const auto& [near, far] : links) {
            bool open = true;
            // Index 0 is the listener, so the pairs start at 1. A pair that was accepted in this
            // pass, or left out by a pause, has no entry here and is kept untouched.
            for (std::size_t i = 1; i < watched.size() && open; ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = watched[i].fd;
                if (from != near && from != far)
                    continue;
                const ssize_t read = ::recv(from, buffer.data(), buffer.size(), 0);
                // A read of 0 is the end of the stream and -1 an error; either one, like a failed
                // write, closes both sockets of the pair.
                open = read > 0 && WriteAll(from == near ? far : near, buffer.data(), static_cast<std::size_t>(read));
            }
            if (open) {
                kept.emplace_back(near, far);
            } else {
                ::close(near);
                ::close(far);
            }
        }
        links = std::move(kept);
    }
    for (const auto& [near, far] : links) {
        ::close(near);
        ::close(far);
    }
}

} // namespace tulk::test
