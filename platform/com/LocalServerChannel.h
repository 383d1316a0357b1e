#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The socket between a local server and the process that created it. Each
// message is a little-endian 32-bit kind, a 32-bit payload length and the
// payload; a length above kMaxPayload ends the channel, so a confused or
// hostile peer cannot make the reader allocate without bound.
namespace platform {

class LocalServerChannel {
public:
    static constexpr std::uint32_t kMaxPayload = 64 * 1024;

    enum class Read { kMessage, kTimeout, kClosed };

    // Owns `fd` (a connected stream socket) from now on.
    explicit LocalServerChannel(int fd);
    ~LocalServerChannel();
    LocalServerChannel(const LocalServerChannel&) = delete;
    LocalServerChannel& operator=(const LocalServerChannel&) = delete;

    // False when the peer is gone or the payload is too large.
    [[nodiscard]] bool Send(std::uint32_t kind, std::string_view payload = {});
    // One whole message; kTimeout only when nothing of it arrived within
    // `timeoutMs` (-1 waits without limit). A broken or oversized message
    // closes the channel.
    Read Receive(std::uint32_t& kind, std::string& payload, int timeoutMs = -1);
    // Stops both directions; a Receive blocked in another thread returns
    // kClosed.
    void Shutdown();
    bool IsOpen() const { return m_fd >= 0 && !m_broken; }

private:
    bool ReadExactly(char* data, std::size_t size);

    int m_fd;
    bool m_broken = false;
};

// Little-endian fields of a message payload.
class WireWriter {
public:
    void U32(std::uint32_t value);
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value);
    void F64(double value);
    void Bytes(std::string_view bytes) { m_out.append(bytes); }
    // A 32-bit length, then the text.
    void Text(std::string_view text);
    const std::string& Data() const { return m_out; }

private:
    std::string m_out;
};

// Reads what WireWriter wrote; every read fails, and keeps failing, once the
// payload is short.
class WireReader {
public:
    explicit WireReader(std::string_view in) : m_in(in) {}
    [[nodiscard]] bool U32(std::uint32_t& value);
    [[nodiscard]] bool I32(std::int32_t& value);
    [[nodiscard]] bool I64(std::int64_t& value);
    [[nodiscard]] bool F64(double& value);
    [[nodiscard]] bool Bytes(std::size_t size, std::string_view& bytes);
    [[nodiscard]] bool Text(std::string& text);
    bool AtEnd() const { return m_in.empty() && m_ok; }

private:
    std::string_view m_in;
    bool m_ok = true;
};

} // namespace platform
