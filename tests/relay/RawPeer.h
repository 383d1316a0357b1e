#pragma once

#include "relay/SwitchboardPacket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tulk::test {

// The far end of a relay connection, driven by hand over a blocking
// 127.0.0.1 socket with a receive time-out: a test sends exact bytes and
// reads what the Switchboard sends back.
class RawPeer {
public:
    RawPeer() = default;
    explicit RawPeer(int socket) : m_socket(socket) {}
    ~RawPeer();
    RawPeer(RawPeer&& other) noexcept;
    RawPeer& operator=(RawPeer&&) = delete;
    RawPeer(const RawPeer&) = delete;

    // Connects to 127.0.0.1:port; false on failure.
    [[nodiscard]] bool Connect(std::uint16_t port);
    bool SendBytes(const std::vector<std::uint8_t>& bytes);
    bool Send(const SwitchboardPacket& packet);
    // The next packet, or null when the connection closed, broke the framing
    // or the time-out passed.
    SwitchboardPacketPtr Read(int timeoutMs = 5000);
    // The next frame's bytes as they came; false as Read gives null.
    bool ReadFrame(std::vector<std::uint8_t>& frame, int timeoutMs = 5000);
    // The next packet that is not of the type (CANN announcements, PINGs).
    SwitchboardPacketPtr ReadSkipping(SwitchboardPacketType skipped, int timeoutMs = 5000);
    // True when the other side closed the connection within the time-out
    // (whatever it sent before is dropped).
    bool WaitClosed(int timeoutMs = 5000);
    // OPEN, then OPRS expected back.
    bool LogIn();
    int Handle() const { return m_socket; }

private:
    int m_socket = -1;
    std::vector<std::uint8_t> m_received;
};

// A listening socket on 127.0.0.1 with a port of the system's choice.
class RawListener {
public:
    RawListener();
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The next connection, or an empty peer at the time-out.
    RawPeer Accept(int timeoutMs = 5000);
    // Reads the OPEN and answers OPRS.
    static bool AnswerLogin(RawPeer& peer);

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

// A port on 127.0.0.1 that refuses connections for as long as this lives.
// The socket stays bound without listening: a port bound and let go could
// be taken by a parallel test's listener, or be picked as the local end of
// a connection to itself.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

std::vector<std::uint8_t> Serialized(const SwitchboardPacket& packet);

} // namespace tulk::test
