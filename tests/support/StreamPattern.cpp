/*
 * Makes repeatable test bytes and the hash they are compared by. PatternBytes runs a xorshift
 * generator from the seed; MediaBlock cuts overlapping windows out of one such text without
 * copying. StreamHash takes eight bytes at a time and carries the rest over to the next Add.
 */
#include "tests/support/StreamPattern.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tulk::test {

namespace {

constexpr std::uint64_t kHashPrime = 0x100000001B3ull;
// How far each block of a media stream starts into its pattern beyond the
// one before, and how far that goes before it comes round again.
constexpr std::size_t kBlockShift = 4093;
constexpr std::size_t kPatternSlack = 64 * kBlockShift;

} // namespace

std::string PatternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // Without the + 1, seed 0 would start at state 0, from which the shifts and xors yield nothing
    // but zeros.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    // Eight bytes from each step of the generator.
    for (std::size_t at = 0; at < size; at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + at, &state, std::min<std::size_t>(8, size - at));
    }
    return bytes;
}

std::string MediaPattern(unsigned seed)
{
    return PatternBytes(kMediaBlock + kPatternSlack, seed);
}

std::string_view MediaBlock(const std::string& pattern, std::size_t index, std::size_t length)
{
    // Block 1 starts at 4093 and block 64 at 0 again. The furthest start is 63 * 4093 = 257859,
    // which leaves room for kMediaBlock bytes in a text from MediaPattern. The view points into
    // `pattern`, which has to outlive it.
    return std::string_view(pattern).substr(index * kBlockShift % kPatternSlack, length);
}

void StreamHash::Add(const char* bytes, std::size_t length)
{
    // Fills up the word begun by an earlier call first, so the cuts do not matter: pieces of 3 and
    // 13 bytes give the same two words as one of 16.
    if (m_pendingCount > 0) {
        while (length > 0 && m_pendingCount < 8) {
            m_pending[m_pendingCount++] = static_cast<unsigned char>(*bytes++);
            --length;
        }
        if (m_pendingCount < 8)
            return;
        std::uint64_t word = 0;
        std::memcpy(&word, m_pending, 8);
        m_hash = (m_hash ^ word) * kHashPrime;
        m_pendingCount = 0;
    }
    for (; length >= 8; bytes += 8, length -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        m_hash = (m_hash ^ word) * kHashPrime;
    }
    std::memcpy(m_pending, bytes, length);
    m_pendingCount = length;
}

std::string StreamHash::Text() const
{
    // Works on a copy, so the hash can be read midway and Add can go on afterwards.
    std::uint64_t hash = m_hash;
    for (std::size_t i = 0; i < m_pendingCount; ++i)
        hash = (hash ^ m_pending[i]) * kHashPrime;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string HashText(std::string_view bytes)
{
    StreamHash hash;
    hash.Add(bytes);
    return hash.Text();
}

} // namespace tulk::test
