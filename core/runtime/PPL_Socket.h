#pragma once

#include "core/runtime/PPL_Result.h"

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

// Thin IPv4 wrappers over POSIX sockets: an address value, a socket handle
// with the datagram operations, and a TCP socket. Operations answer
// PPL_Result codes and never throw; objects have no locks, so one thread
// uses a socket object at a time.

// An IPv4 address and port, kept as the system's sockaddr_in: family
// AF_INET, port and address in network byte order. A new value is
// 0.0.0.0 port 0. Ordered (for map keys) by the stored address as an
// unsigned number, then the family, then the stored port, all as stored
// in network order, so port 256 (stored 0x0001) sorts before port 1.
class PPL_SockAddr {
public:
    PPL_SockAddr();
    virtual ~PPL_SockAddr() = default;
    PPL_SockAddr(const PPL_SockAddr&) = default;
    PPL_SockAddr& operator=(const PPL_SockAddr&) = default;

    void SetAnyAddress();
    void SetBroadcastAddress();
    // Address and port in host order.
    void SetAddress(uint32_t address);
    void SetPort(uint16_t port);
    int GetAddress(uint32_t& address) const;
    int GetPort(uint16_t& port) const;

    // The first IPv4 address of the name (a host name or dotted text) into
    // the address; port and family stay. PPL_TIMEOUT, with nothing changed,
    // when the name is not found. Blocks until the system answers.
    [[nodiscard]] PPL_Result Resolve(const char* hostName);
    // "a.b.c.d"; PPL_OK.
    PPL_Result ToString(std::string& text) const;
    // The host's name for the address; PPL_TIMEOUT when there is none. Blocks
    // until the system answers.
    [[nodiscard]] PPL_Result ReverseLookup(std::string& name) const;

    bool operator==(const PPL_SockAddr& other) const;
    bool operator!=(const PPL_SockAddr& other) const { return !(*this == other); }
    bool operator<(const PPL_SockAddr& other) const;

    const sockaddr_in& Native() const { return m_addr; }
    sockaddr_in& Native() { return m_addr; }

private:
    sockaddr_in m_addr;
};

// A socket handle and the datagram operations. The handle is -1 when there
// is no socket (0 is a valid descriptor). Destroying the object leaves the
// system socket open: copies of the handle may live on, and owners call
// Close.
class PPL_Socket {
public:
    static constexpr int kNoSocket = -1;
    // What SendTo and ReceiveFrom answer on failure.
    static constexpr int kSocketError = -1;

    PPL_Socket() = default;
    virtual ~PPL_Socket() = default;
    PPL_Socket(const PPL_Socket&) = default;
    PPL_Socket& operator=(const PPL_Socket&) = default;

    // A new UDP socket; PPL_OK, or PPL_SYSTEM_ERROR when the system gives none.
    [[nodiscard]] PPL_Result OpenDatagram();
    // Closes the handle (when there is one) and forgets it; PPL_OK.
    PPL_Result Close();
    bool IsOpen() const { return m_handle != kNoSocket; }
    int GetHandle() const { return m_handle; }

    // PPL_OK, or PPL_SOCKET_ERROR on failure.
    [[nodiscard]] PPL_Result Bind(const PPL_SockAddr& address);
    [[nodiscard]] PPL_Result SetNonBlocking(bool on);
    [[nodiscard]] PPL_Result SetBroadcast(bool on);
    [[nodiscard]] PPL_Result SetReuseAddress(bool on);
    // The address the socket is bound to (the port the system chose for
    // port 0); PPL_OK, or PPL_SOCKET_ERROR on failure.
    [[nodiscard]] PPL_Result GetLocalAddress(PPL_SockAddr& address) const;

    // The byte count, or kSocketError (errno tells why).
    [[nodiscard]] int SendTo(const void* data, size_t length, const PPL_SockAddr& address);
    [[nodiscard]] int ReceiveFrom(void* buffer, size_t size, PPL_SockAddr& sender);

protected:
    int m_handle = kNoSocket;
};

// A TCP socket. Accepted sockets take the listener's blocking mode.
class PPL_StreamSocket : public PPL_Socket {
public:
    // A new TCP socket; PPL_OK, or PPL_SYSTEM_ERROR when the system gives none.
    [[nodiscard]] PPL_Result Open();
    // PPL_OK, or PPL_SOCKET_ERROR on failure.
    [[nodiscard]] PPL_Result Listen(int backlog);
    // The next connection into `accepted` (left unchanged on failure) and
    // its peer's address; PPL_OK, PPL_WOULD_BLOCK when a non-blocking
    // listener has none waiting, PPL_SOCKET_ERROR on failure.
    [[nodiscard]] PPL_Result Accept(PPL_StreamSocket& accepted, PPL_SockAddr& peer);
    // PPL_OK when connected, PPL_WOULD_BLOCK while a non-blocking connect is
    // under way (wait for the socket to become writable, then
    // GetPendingError), PPL_SOCKET_ERROR on failure.
    [[nodiscard]] PPL_Result Connect(const PPL_SockAddr& address);
    // Sends what the system takes now (never raising SIGPIPE): PPL_OK with
    // `sent` set when at least one byte went, PPL_WOULD_BLOCK when a
    // non-blocking socket can take nothing now, PPL_SOCKET_ERROR on failure
    // or for 0 bytes.
    [[nodiscard]] PPL_Result Send(const void* data, size_t length, size_t& sent, int flags = 0);
    // PPL_OK with `received` set when bytes arrived, PPL_CLOSED when the peer
    // closed the connection, PPL_WOULD_BLOCK when a non-blocking socket has
    // nothing now, PPL_SOCKET_ERROR on failure or for a zero-size buffer.
    [[nodiscard]] PPL_Result Receive(void* buffer, size_t size, size_t& received);
    // The socket's pending error number (after a non-blocking connect), 0 for none.
    int GetPendingError();
};
