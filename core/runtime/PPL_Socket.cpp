/*
 * Turns POSIX IPv4 calls into result codes. PPL_SockAddr keeps one sockaddr_in in network byte
 * order, converting at its setters and getters, and the socket classes hand that structure to the
 * system through Native(). A datagram socket goes OpenDatagram, Bind, then SendTo and ReceiveFrom;
 * a listener goes Open, Bind, Listen, Accept; a client goes Open, Connect, then Send and Receive.
 * They all work on m_handle, which Close resets to kNoSocket.
 */
#include "core/runtime/PPL_Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Errors that mean "not now" rather than failure. EINPROGRESS belongs here for Connect, where a
// non-blocking attempt has started but not finished.
bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

int SetFlagOption(int handle, int option, bool on)
{
    const int value = on ? 1 : 0;
    return setsockopt(handle, SOL_SOCKET, option, &value, sizeof(value)) == 0 ? PPL_OK : PPL_SOCKET_ERROR;
}

} // namespace

PPL_SockAddr::PPL_SockAddr()
{
    std::memset(&m_addr, 0, sizeof(m_addr));
    m_addr.sin_family = AF_INET;
}

void PPL_SockAddr::SetAnyAddress()
{
    m_addr.sin_addr.s_addr = htonl(INADDR_ANY);
}

void PPL_SockAddr::SetBroadcastAddress()
{
    m_addr.sin_addr.s_addr = htonl(INADDR_BROADCAST);
}

void PPL_SockAddr::SetAddress(uint32_t address)
{
    // 0x7F000001 is stored as the bytes 127, 0, 0, 1 on any host.
    m_addr.sin_addr.s_addr = htonl(address);
}

void PPL_SockAddr::SetPort(uint16_t port)
{
    m_addr.sin_port = htons(port);
}

int PPL_SockAddr::GetAddress(uint32_t& address) const
{
    address = ntohl(m_addr.sin_addr.s_addr);
    return PPL_OK;
}

int PPL_SockAddr::GetPort(uint16_t& port) const
{
    port = ntohs(m_addr.sin_port);
    return PPL_OK;
}

int PPL_SockAddr::Resolve(const char* hostName)
{
    if (!hostName || !*hostName)
        return PPL_TIMEOUT;
    addrinfo hints {};
    // IPv4 only, as the result must fit a sockaddr_in; naming one socket type keeps the system
    // from listing each address once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &answer) != 0 || !answer)
        return PPL_TIMEOUT;
    int result = PPL_TIMEOUT;
    for (const addrinfo* entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            m_addr.sin_addr = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            result = PPL_OK;
            break;
        }
    }
    freeaddrinfo(answer);
    return result;
}

int PPL_SockAddr::ToString(std::string& text) const
{
    // Host order puts the first part in the top byte: 0xC0A80001 gives 192, 168, 0 and 1.
    const uint32_t address = ntohl(m_addr.sin_addr.s_addr);
    text = std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.' +
           std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
    return PPL_OK;
}

int PPL_SockAddr::ReverseLookup(std::string& name) const
{
    sockaddr_in query {};
    query.sin_family = AF_INET;
    query.sin_addr = m_addr.sin_addr;
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail instead of coming back as digits; name is
    // written only on success.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&query), sizeof(query), host, sizeof(host), nullptr, 0,
                    NI_NAMEREQD) != 0 ||
        !host[0])
        return PPL_TIMEOUT;
    name = host;
    return PPL_OK;
}

bool PPL_SockAddr::operator==(const PPL_SockAddr& other) const
{
    return m_addr.sin_addr.s_addr == other.m_addr.sin_addr.s_addr && m_addr.sin_family == other.m_addr.sin_family &&
           m_addr.sin_port == other.m_addr.sin_port;
}

bool PPL_SockAddr::operator<(const PPL_SockAddr& other) const
{
    // Stored (network-order) values compared as plain numbers: peers' maps
    // are ordered this way, whatever the host's byte order.
    const uint32_t address = m_addr.sin_addr.s_addr;
    const uint32_t otherAddress = other.m_addr.sin_addr.s_addr;
    // Family and port decide only on a tie, so two values are equivalent in a map exactly when
    // operator== holds.
    if (address != otherAddress)
        return address < otherAddress;
    const auto family = static_cast<int16_t>(m_addr.sin_family);
    const auto otherFamily = static_cast<int16_t>(other.m_addr.sin_family);
    if (family != otherFamily)
        return family < otherFamily;
    return static_cast<uint16_t>(m_addr.sin_port) < static_cast<uint16_t>(other.m_addr.sin_port);
}

int PPL_Socket::OpenDatagram()
{
    // SOCK_CLOEXEC keeps the descriptor out of programs started with exec. A handle already held
    // is overwritten, not closed, so Close must come first.
    m_handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return m_handle == kNoSocket ? PPL_SYSTEM_ERROR : PPL_OK;
}

int PPL_Socket::Close()
{
    if (m_handle != kNoSocket)
        close(m_handle);
    // Forgetting the handle makes a second Close do nothing. Copies of this object keep the old
    // number, which the system may give to another descriptor, so they must not be used
    // afterwards.
    m_handle = kNoSocket;
    return PPL_OK;
}

int PPL_Socket::Bind(const PPL_SockAddr& address)
{
    const sockaddr_in& native = address.Native();
    return bind(m_handle, reinterpret_cast<const sockaddr*>(&native), sizeof(native)) == 0 ? PPL_OK
                                                                                           : PPL_SOCKET_ERROR;
}

int PPL_Socket::SetNonBlocking(bool on)
{
    const int flags = fcntl(m_handle, F_GETFL);
    if (flags < 0)
        return PPL_SOCKET_ERROR;
    // Changes one bit and keeps the other status flags, since F_SETFL replaces the whole set.
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(m_handle, F_SETFL, wanted) == 0 ? PPL_OK : PPL_SOCKET_ERROR;
}

int PPL_Socket::SetBroadcast(bool on)
{
    return SetFlagOption(m_handle, SO_BROADCAST, on);
}

int PPL_Socket::SetReuseAddress(bool on)
{
    return SetFlagOption(m_handle, SO_REUSEADDR, on);
}

int PPL_Socket::GetLocalAddress(PPL_SockAddr& address) const
{
    sockaddr_in local {};
    socklen_t length = sizeof(local);
    if (getsockname(m_handle, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
        return PPL_SOCKET_ERROR;
    address.Native() = local;
    return PPL_OK;
}

int PPL_Socket::SendTo(const void* data, size_t length, const PPL_SockAddr& address)
{
    const sockaddr_in& native = address.Native();
    const ssize_t sent = sendto(m_handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&native),
                                sizeof(native));
    return sent < 0 ? kSocketError : static_cast<int>(sent);
}

// One call takes one datagram: a result of 0 is an empty datagram, not an end, and bytes beyond
// size are dropped by the system.
int PPL_Socket::ReceiveFrom(void* buffer, size_t size, PPL_SockAddr& sender)
{
    sockaddr_in from {};
    socklen_t fromLength = sizeof(from);
    ssize_t received;
    do {
        received = recvfrom(m_handle, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
        return kSocketError;
    // sender keeps its former value when the system gave no full IPv4 address.
    if (fromLength >= sizeof(from) && from.sin_family == AF_INET)
        sender.Native() = from;
    return static_cast<int>(received);
}

int PPL_StreamSocket::Open()
{
    m_handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_handle == kNoSocket ? PPL_SYSTEM_ERROR : PPL_OK;
}

int PPL_StreamSocket::Listen(int backlog)
{
    return listen(m_handle, backlog) == 0 ? PPL_OK : PPL_SOCKET_ERROR;
}

int PPL_StreamSocket::Accept(PPL_StreamSocket& accepted, PPL_SockAddr& peer)
{
    // A connection accepted from a non-blocking listener is non-blocking
    // too, as callers written for the other platform expect.
    const int listenerFlags = fcntl(m_handle, F_GETFL);
    // Linux does not pass the listener's O_NONBLOCK on, so it is asked for here; accept4 sets both
    // flags as it creates the descriptor, leaving no gap in which another thread's exec could
    // inherit it.
    const int acceptFlags = SOCK_CLOEXEC | ((listenerFlags >= 0 && (listenerFlags & O_NONBLOCK)) ? SOCK_NONBLOCK : 0);
    sockaddr_in from {};
    socklen_t fromLength = sizeof(from);
    int handle;
    do {
        handle = accept4(m_handle, reinterpret_cast<sockaddr*>(&from), &fromLength, acceptFlags);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return IsWouldBlock(errno) ? PPL_WOULD_BLOCK : PPL_SOCKET_ERROR;
    accepted.m_handle = handle;
    peer.Native() = from;
    return PPL_OK;
}

int PPL_StreamSocket::Connect(const PPL_SockAddr& address)
{
    const sockaddr_in& native = address.Native();
    if (connect(m_handle, reinterpret_cast<const sockaddr*>(&native), sizeof(native)) == 0)
        return PPL_OK;
    return IsWouldBlock(errno) ? PPL_WOULD_BLOCK : PPL_SOCKET_ERROR;
}

int PPL_StreamSocket::Send(const void* data, size_t length, size_t& sent, int flags)
{
    ssize_t count;
    do {
        // The system may take only part of the data: with 600 of 1000 bytes accepted, sent is 600
        // and the caller sends the remaining 400 itself.
        count = send(m_handle, data, length, flags | MSG_NOSIGNAL);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        sent = static_cast<size_t>(count);
        return PPL_OK;
    }
    if (count < 0 && IsWouldBlock(errno))
        return PPL_WOULD_BLOCK;
    // Also reached with count 0, for a zero length; sent is left alone.
    return PPL_SOCKET_ERROR;
}

int PPL_StreamSocket::Receive(void* buffer, size_t size, size_t& received)
{
    // recv of zero bytes answers 0, which would read as a closed peer.
    if (size == 0)
        return PPL_SOCKET_ERROR;
    ssize_t count;
    do {
        count = recv(m_handle, buffer, size, 0);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        received = static_cast<size_t>(count);
        return PPL_OK;
    }
    if (count == 0)
        return PPL_CLOSED;
    return IsWouldBlock(errno) ? PPL_WOULD_BLOCK : PPL_SOCKET_ERROR;
}

int PPL_StreamSocket::GetPendingError()
{
    int error = 0;
    socklen_t length = sizeof(error);
    // Reading SO_ERROR also clears it, so a second call answers 0 unless a new error came up.
    if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}
