/*
 * Frames messages over a connected stream socket and packs or unpacks the fields of their
 * payloads. Send puts an eight-byte header before the payload, and Receive reads that header first
 * to learn how many bytes follow. A failure part-way leaves the stream at an unknown position, so
 * it sets m_broken and both calls refuse from then on. WireWriter and WireReader share PutU32 and
 * GetU32 with the framing, so wider numbers travel as 32-bit words in the same byte order on any
 * host.
 */
#include "platform/com/LocalServerChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>

namespace platform {

namespace {

void PutU32(char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const char* in)
{
    std::uint32_t value = 0;
    // char may be signed, so each byte passes through unsigned char first; otherwise 0x80 would
    // sign-extend and set all the higher bits.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

} // namespace

LocalServerChannel::LocalServerChannel(int fd) : m_fd(fd) {}

LocalServerChannel::~LocalServerChannel()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LocalServerChannel::Send(std::uint32_t kind, std::string_view payload)
{
    // An oversized payload is refused before a byte goes out, so the channel stays usable
    // afterwards.
    if (!IsOpen() || payload.size() > kMaxPayload)
        return false;
    std::string message(8, '\0');
    PutU32(message.data(), kind);
    PutU32(message.data() + 4, static_cast<std::uint32_t>(payload.size()));
    message.append(payload);
    std::size_t sent = 0;
    while (sent < message.size()) {
        // send may take only part of the message, so the loop resumes after what went out.
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(m_fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_broken = true;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool LocalServerChannel::ReadExactly(char* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(m_fd, data + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

LocalServerChannel::Read LocalServerChannel::Receive(std::uint32_t& kind, std::string& payload, int timeoutMs)
{
    if (!IsOpen())
        return Read::kClosed;
    // The timeout covers only the wait for the first bytes; once poll finds the socket readable,
    // the reads below block until the message is whole.
    if (timeoutMs >= 0) {
        pollfd entry{m_fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&entry, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0)
            return Read::kTimeout;
    }
    char header[8];
    if (!ReadExactly(header, sizeof header)) {
        m_broken = true;
        return Read::kClosed;
    }
    kind = GetU32(header);
    const std::uint32_t size = GetU32(header + 4);
    if (size > kMaxPayload) {
        m_broken = true;
        return Read::kClosed;
    }
    payload.assign(size, '\0');
    if (!ReadExactly(payload.data(), size)) {
        m_broken = true;
        return Read::kClosed;
    }
    return Read::kMessage;
}

void LocalServerChannel::Shutdown()
{
    // The descriptor itself stays open until the destructor, so its number cannot be reused while
    // another thread is still blocked in recv on it.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void WireWriter::U32(std::uint32_t value)
{
    char bytes[4];
    PutU32(bytes, value);
    m_out.append(bytes, 4);
}

void WireWriter::I64(std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    // The low word goes first: 0x100000002 is written as 2, then 1. WireReader::I64 relies on this
    // order.
    U32(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    U32(static_cast<std::uint32_t>(bits >> 32));
}

void WireWriter::F64(double value)
{
    I64(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value)));
}

void WireWriter::Text(std::string_view text)
{
    U32(static_cast<std::uint32_t>(text.size()));
    m_out.append(text);
}

bool WireReader::Bytes(std::size_t size, std::string_view& bytes)
{
    // The first short read latches m_ok, so a later, smaller read cannot succeed on leftover bytes
    // that belong to another field.
    if (!m_ok || m_in.size() < size) {
        m_ok = false;
        return false;
    }
    // The view points into the payload given to the constructor and is valid only as long as that
    // is.
    bytes = m_in.substr(0, size);
    m_in.remove_prefix(size);
    return true;
}

bool WireReader::U32(std::uint32_t& value)
{
    std::string_view bytes;
    if (!Bytes(4, bytes))
        return false;
    value = GetU32(bytes.data());
    return true;
}

bool WireReader::I32(std::int32_t& value)
{
    std::uint32_t bits = 0;
    if (!U32(bits))
        return false;
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool WireReader::I64(std::int64_t& value)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!U32(low) || !U32(high))
        return false;
    value = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    return true;
}

bool WireReader::F64(double& value)
{
    std::int64_t bits = 0;
    if (!I64(bits))
        return false;
    value = std::bit_cast<double>(static_cast<std::uint64_t>(bits));
    return true;
}

bool WireReader::Text(std::string& text)
{
    std::uint32_t size = 0;
    std::string_view bytes;
    // A length beyond the bytes left fails in Bytes, before anything is allocated for the text.
    if (!U32(size) || !Bytes(size, bytes))
        return false;
    text.assign(bytes);
    return true;
}

} // namespace platform
