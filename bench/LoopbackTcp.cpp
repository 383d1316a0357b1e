/*
 * Times a bulk TCP transfer over the loopback interface and offers two small helpers for a
 * loopback address and for polling. The calling thread sends, a sink thread counts what arrives,
 * and an optional forwarder thread copies between two connections. The end of the data travels as
 * a closed connection from sender to forwarder to sink, and the joins rely on that. The byte count
 * is shared with the sink thread without a lock, as it is read only after the join.
 */
#include "bench/LoopbackTcp.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The zeroed address asks for port 0, so the kernel picks a free port; getsockname then reads back
// which one, and ntohs puts it in host order for ConnectTo.
int Listener(std::uint16_t& port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(socket, 4);
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return socket;
}

int ConnectTo(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return socket;
}

// Copies everything from one socket to another until the first closes.
void Pump(int from, int to)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t count = recv(from, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            break;
        ssize_t done = 0;
        while (done < count) {
            // With MSG_NOSIGNAL a closed peer shows up as a failed send instead of a SIGPIPE,
            // which would by default end the process.
            const ssize_t sent = send(to, buffer.data() + done, static_cast<std::size_t>(count - done), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            done += sent;
        }
    }
}

} // namespace

double TimeLoopbackTcp(std::uint64_t totalBytes, std::size_t writeSize, bool throughForwarder, const TcpEndWork* work)
{
    std::uint16_t forwardPort = 0;
    std::uint16_t sinkPort = 0;
    const int forwardListener = throughForwarder ? Listener(forwardPort) : -1;
    // Listening starts before any thread or connection does, so a connect that comes ahead of
    // accept waits in the backlog.
    const int sinkListener = Listener(sinkPort);
    std::uint64_t received = 0;
    std::thread sink([&] {
        const int socket = accept(sinkListener, nullptr, nullptr);
        std::vector<char> buffer(65536);
        for (;;) {
            const ssize_t count = recv(socket, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            if (work)
                work->received(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
            received += static_cast<std::uint64_t>(count);
        }
        close(socket);
    });
    std::thread forwarder;
    if (throughForwarder) {
        forwarder = std::thread([&] {
            const int in = accept(forwardListener, nullptr, nullptr);
            const int out = ConnectTo(sinkPort);
            Pump(in, out);
            close(in);
            close(out);
        });
    }
    const int sender = ConnectTo(throughForwarder ? forwardPort : sinkPort);
    const std::vector<char> chunk(writeSize, 'x');
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t left = totalBytes; left > 0;) {
        // The last write may be shorter: 10 bytes in writes of 4 go out as 4, 4 and 2, at offsets
        // 0, 4 and 8.
        const std::size_t piece = left < writeSize ? static_cast<std::size_t>(left) : writeSize;
        const std::string_view bytes =
            work ? work->bytesAt(totalBytes - left, piece) : std::string_view(chunk.data(), piece);
        if (work)
            work->sent(bytes);
        std::size_t done = 0;
        while (done < piece) {
            const ssize_t sent = send(sender, bytes.data() + done, piece - done, MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            done += static_cast<std::size_t>(sent);
        }
        // The break above leaves only the inner loop; this one ends the sending after a failure.
        if (done < piece)
            break;
        left -= piece;
    }
    // Ends the sending direction only, so the next recv sees the end of the data; without it the
    // joins below would wait forever.
    shutdown(sender, SHUT_WR);
    if (forwarder.joinable())
        forwarder.join();
    sink.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(sender);
    if (forwardListener >= 0)
        close(forwardListener);
    close(sinkListener);
    return received == totalBytes ? seconds : -1;
}

PPL_SockAddr LoopbackAddress(std::uint16_t port)
{
    PPL_SockAddr address;
    address.SetAddress(0x7F000001);
    address.SetPort(port);
    return address;
}

bool WaitUntil(std::chrono::seconds limit, const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is asked before the deadline is checked, so it runs at least once even with a
    // zero limit.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
