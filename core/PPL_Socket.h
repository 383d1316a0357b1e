#pragma once

#include "core/PPL_Result.h"

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

// Thin IPv4 wrappers over POSIX sockets: an address value, a socket handle
// with the datagram operations, and a TCP socket. Operations answer
// PPL_Result codes and never throw; objects have no locks, so one thread
// uses a socket object at a time.

// Nothing to set up for sockets on this system; kept so that start-up and
// shut-down read the same everywhere. Both answer 0.
int PPL_SocketStartup();
int PPL_SocketCleanup();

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
    bool IsBroadcast() const;
    // Address and port in host order.
    void SetAddress(uint32_t address);
    void SetPort(uint16_t port);
    int GetAddress(uint32_t& address) const;
    int GetPort(uint16_t& port) const;

    // The first IPv4 address of the name (a host name or dotted text) into
    // the address; port and family stay. 3, with nothing changed, when the
    // name is not found. Blocks until the system answers.
    int Resolve(const char* hostName);
    // "a.b.c.d"; returns 0.
    int ToString(std::string& text) const;
    // The host's name for the address; 3 when there is none. Blocks until the
    // system answers.
    int ReverseLookup(std::string& name) const;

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

    // A new UDP socket; 0, or 2 when the system gives none.
    int OpenDatagram();
    // Closes the handle (when there is one) and forgets it; returns 0.
    int Close();
    bool IsOpen() const { return m_handle != kNoSocket; }
    int GetHandle() const { return m_handle; }

    // 0, or 1 on failure.
    int Bind(const PPL_SockAddr& address);
    int SetNonBlocking(bool on);
    int SetBroadcast(bool on);
    int SetReuseAddress(bool on);
    // The address the socket is bound to (the port the system chose for
    // port 0); 0, or 1 on failure.
    int GetLocalAddress(PPL_SockAddr& address) const;

    // The byte count, or kSocketError (errno tells why).
    int SendTo(const void* data, size_t length, const PPL_SockAddr& address);
    int ReceiveFrom(void* buffer, size_t size, PPL_SockAddr& sender);

protected:
    int m_handle = kNoSocket;
};

// A TCP socket. Accepted sockets take the listener's blocking mode.
class PPL_StreamSocket : public PPL_Socket {
public:
    // A new TCP socket; 0, or 2 when the system gives none.
    int Open();
    // 0, or 1 on failure.
    int Listen(int backlog);
    // The next connection into `accepted` (left unchanged on failure) and
    // its peer's address; 0, 5 when a non-blocking listener has none
    // waiting, 1 on failure.
    int Accept(PPL_StreamSocket& accepted, PPL_SockAddr& peer);
    // 0 when connected, 5 while a non-blocking connect is under way (wait
    // for the socket to become writable, then GetPendingError), 1 on failure.
    int Connect(const PPL_SockAddr& address);
    // Sends what the system takes now (never raising SIGPIPE): 0 with
    // `sent` set when at least one byte went, 5 when a non-blocking socket
    // can take nothing now, 1 on failure or for 0 bytes.
    int Send(const void* data, size_t length, size_t& sent, int flags = 0);
    // 0 with `received` set when bytes arrived, 6 when the peer closed the
    // connection, 5 when a non-blocking socket has nothing now, 1 on failure
    // or for a zero-size buffer.
    int Receive(void* buffer, size_t size, size_t& received);
    // The socket's pending error number (after a non-blocking connect), 0 for none.
    int GetPendingError();
};
