/*
 * Runs one background thread that takes loopback connections one at a time, reads each up to the
 * end of its request head, sends the reply last set and closes. The constructor starts the thread
 * only once the socket, its port and the wake pipe are all ready; the destructor writes to the
 * pipe to end the thread, joins it and then closes the descriptors. The reply and the count pass
 * between the caller's thread and the server's under m_lock.
 */
#include "fuzz/bodies/http/RawReplyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// A request head longer than this is not waited for to its end.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that neither sends its head nor closes is given up on.
constexpr int kReadMs = 2000;

void ReadHead(int connection)
{
    std::string head;
    char buffer[4096];
    // The gathered head is searched, not the latest piece, so an end mark split over two reads is
    // still found. The wait of kReadMs starts anew with each piece, so it bounds the client's
    // silence and not the whole read.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, kReadMs) <= 0)
            return;
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(got));
    }
}

void WriteAll(int connection, const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        // send may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL makes
        // a client that has gone an error return; SIGPIPE would by default end the process.
        const ssize_t sent = send(connection, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        at += static_cast<std::size_t>(sent);
    }
}

} // namespace

RawReplyServer::RawReplyServer()
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one; getsockname then writes it back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || pipe2(m_wake, O_CLOEXEC) != 0) {
        if (listener >= 0)
            close(listener);
        return;
    }
    m_listener = listener;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&RawReplyServer::Serve, this);
}

RawReplyServer::~RawReplyServer()
{
    if (m_thread.joinable()) {
        (void)write(m_wake[1], "x", 1);
        m_thread.join();
    }
    for (const int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

std::string RawReplyServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void RawReplyServer::SetReply(const std::uint8_t* data, std::size_t size)
{
    const std::lock_guard guard(m_lock);
    m_reply.assign(reinterpret_cast<const char*>(data), size);
}

int RawReplyServer::Answered() const
{
    const std::lock_guard guard(m_lock);
    return m_answered;
}

void RawReplyServer::Serve()
{
    for (;;) {
        pollfd ready[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN) != 0)
            return;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ReadHead(connection);
        std::string reply;
        {
            const std::lock_guard guard(m_lock);
            // Copied under the lock and sent outside it, so a slow client does not hold up
            // SetReply or Answered.
            reply = m_reply;
            ++m_answered;
        }
        WriteAll(connection, reply);
        shutdown(connection, SHUT_WR);
        // The rest of what the client sends (a body it had started) is
        // drained so that closing does not reset the connection under the
        // reply.
        char drain[4096];
        pollfd more{connection, POLLIN, 0};
        while (poll(&more, 1, 10) > 0 && recv(connection, drain, sizeof drain, 0) > 0) {
        }
        close(connection);
    }
}
