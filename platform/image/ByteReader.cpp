/*
 * Walks a cursor over a byte span, building the wider integers from U8 so that its one bounds test
 * covers them all.
 */
#include "platform/image/ByteReader.h"

std::uint8_t ByteReader::U8()
{
    if (m_at >= m_bytes.size()) {
        m_overran = true;
        return 0;
    }
    return m_bytes[m_at++];
}

std::uint16_t ByteReader::U16Le()
{
    const unsigned low = U8();
    // The low byte is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    return static_cast<std::uint16_t>(low | unsigned{U8()} << 8);
}

std::uint32_t ByteReader::U32Le()
{
    const std::uint32_t low = U16Le();
    return low | std::uint32_t{U16Le()} << 16;
}

std::uint16_t ByteReader::U16Be()
{
    const unsigned high = U8();
    return static_cast<std::uint16_t>(high << 8 | U8());
}

std::uint32_t ByteReader::U32Be()
{
    const std::uint32_t high = U16Be();
    return high << 16 | U16Be();
}

void ByteReader::Skip(std::size_t count)
{
    // Comparing with Remaining avoids a sum that could wrap. The cursor then moves to the end, so
    // later reads fail too.
    if (count > Remaining()) {
        m_overran = true;
        m_at = m_bytes.size();
        return;
    }
    m_at += count;
}

void ByteReader::Seek(std::size_t at)
{
    // The end itself is a valid position.
    if (at > m_bytes.size()) {
        m_overran = true;
        at = m_bytes.size();
    }
    m_at = at;
}

std::span<const std::uint8_t> ByteReader::Take(std::size_t count)
{
    if (count > Remaining()) {
        m_overran = true;
        m_at = m_bytes.size();
        return {};
    }
    const auto taken = m_bytes.subspan(m_at, count);
    m_at += count;
    return taken;
}
