#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes the peer rig's pictures and media streams carry, and the hash
// they are checked by.
namespace tulk::test {

// Bytes made from a seed, the same in every process: pictures and media
// streams of the peer tests are checked by their hash, never stored twice.
std::string PatternBytes(std::size_t size, unsigned seed);

// A media stream of the rig is written in blocks of kMediaBlock bytes, each
// a window of one pattern made once per stream: block i starts further into
// the pattern than block i - 1, so neighbouring blocks differ and a lost,
// doubled or swapped piece changes the hash.
inline constexpr std::size_t kMediaBlock = 65536;
std::string MediaPattern(unsigned seed);
std::string_view MediaBlock(const std::string& pattern, std::size_t index, std::size_t length);

// FNV-1a over 64-bit words in the machine's byte order (the last bytes one
// by one), the same however the bytes are cut into pieces; as 16 hex digits.
class StreamHash {
public:
    void Add(const char* bytes, std::size_t length);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    std::string Text() const;

private:
    std::uint64_t m_hash = 0xCBF29CE484222325ull;
    unsigned char m_pending[8] = {};
    std::size_t m_pendingCount = 0;
};
std::string HashText(std::string_view bytes);

} // namespace tulk::test
