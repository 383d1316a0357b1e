/*
 * Turns MP3 bytes into a time-ordered table of frames in which a position can be looked up. Build
 * leaves a trailing tag out of the range, then runs Scan strictly and, if that finds nothing,
 * leniently. Scan calls Next until no frame is left and adds up the durations. Next slides the
 * buffer along with Window, parses candidates with ParseAt and, when strict, asks Confirmed. They
 * share m_scan, m_end and the window, and need the m_read that Build sets for the length of its
 * call.
 */
#include "filters/spindle/Mp3FrameIndex.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace spindle {

namespace {

// Kilobits per second by [version 1 or 2 - 1][layer - 1][index].
constexpr std::uint16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr std::uint32_t kRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};
constexpr std::uint64_t kId3v1Size = 128;
// The longest frame is 1729 bytes (Layer II at 384 kbit/s and 32 kHz): a
// header and the two that confirm it lie within this much of it.
constexpr std::uint64_t kLookAhead = 8u << 10;
constexpr std::uint64_t kWindow = 1u << 20;

std::int64_t WholeMilliseconds(double seconds)
{
    return static_cast<std::int64_t>(seconds * 1000) * 10000;
}

} // namespace

bool ParseMp3FrameHeader(const std::uint8_t* data, std::uint64_t size, std::uint64_t p, Mp3FrameHeader* header)
{
    // Testing p >= size first keeps size - p from wrapping below zero.
    if (p >= size || size - p < 4 || data[p] != 0xFF || (data[p + 1] & 0xE0) != 0xE0)
        return false;
    const std::uint8_t b1 = data[p + 1];
    const std::uint8_t b2 = data[p + 2];
    const std::uint8_t b3 = data[p + 3];
    const int versionBits = (b1 >> 3) & 3;
    const int layerBits = (b1 >> 1) & 3;
    if ((versionBits != 3 && versionBits != 2) || layerBits == 0)
        return false;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    // Index 15 lies outside the bitrate table and rate index 3 outside kRates. Index 0 would give
    // a bitrate of zero and so a length of little or nothing, and Scan divides by the length.
    if (bitrateIndex < 1 || bitrateIndex > 14 || rateIndex > 2)
        return false;
    Mp3FrameHeader h;
    h.version = versionBits == 3 ? 1 : 2;
    h.layer = 4 - layerBits;
    h.crc = (b1 & 1) == 0;
    h.bitrate = kBitrates[h.version - 1][h.layer - 1][bitrateIndex] * 1000u;
    h.sampleRate = kRates[h.version - 1][rateIndex];
    h.padding = (b2 >> 1) & 1;
    h.twoChannels = (b3 >> 6) != 3;
    const std::uint32_t pad = h.padding ? 1 : 0;
    if (h.layer == 1) {
        h.length = (12 * h.bitrate / h.sampleRate + pad) * 4;
        h.samples = 384;
    } else if (h.layer == 2 || h.version == 1) {
        // At 128 kbit/s and 44100 Hz, 18432000 / 44100 is cut to 417 bytes, or 418 with padding.
        h.length = 144 * h.bitrate / h.sampleRate + pad;
        h.samples = 1152;
    } else {
        h.length = 72 * h.bitrate / h.sampleRate + pad;
        h.samples = 576;
    }
    *header = h;
    return true;
}

bool Mp3FrameIndex::Confirmed(std::uint64_t p, const Mp3FrameHeader& header, bool* endOfScan) const
{
    // The chain of following headers, with `gap` bytes between frames.
    const auto chain = [&](std::uint64_t gap) {
        // A 417-byte frame at 1000 needs headers at 1417 and, if that one is 417 bytes long too,
        // at 1834.
        const std::uint64_t q = p + header.length + gap;
        if (q == m_end)
            return true;
        if (q > m_end) {
            *endOfScan = true;
            return false;
        }
        Mp3FrameHeader next;
        if (!ParseAt(q, &next))
            return false;
        const std::uint64_t r = q + next.length + gap;
        if (r == m_end)
            return true;
        if (r > m_end) {
            *endOfScan = true;
            return false;
        }
        return ParseAt(r, &next);
    };
    if (chain(0))
        return true;
    // The 2-byte gap is tried only when the back-to-back chain broke on a bad header, not when it
    // ran past the end.
    return !*endOfScan && header.crc && chain(2);
}

bool Mp3FrameIndex::Window(std::uint64_t p)
{
    // A refill happens only when less than two look-aheads remain, so one large read serves many
    // calls.
    const std::uint64_t want = std::min(m_end, p + 2 * kLookAhead);
    if (p >= m_windowStart && want <= m_windowEnd)
        return true;
    const auto count = static_cast<std::size_t>(std::min(kWindow, m_end - p));
    m_window.resize(count);
    if (!(*m_read)(p, m_window.data(), count)) {
        // Moving the end to p stops the loop in Next, and holds for a lenient scan that follows.
        m_end = p;
        m_windowStart = m_windowEnd = 0;
        return false;
    }
    m_windowStart = p;
    m_windowEnd = p + count;
    return true;
}

// Callers pass file offsets; the parser gets them relative to the window's start.
bool Mp3FrameIndex::ParseAt(std::uint64_t p, Mp3FrameHeader* header) const
{
    // The window ends at the frames' end or a look-ahead past every caller's p.
    return p >= m_windowStart
        && ParseMp3FrameHeader(m_window.data(), m_windowEnd - m_windowStart, p - m_windowStart, header);
}

Mp3FrameIndex::Found Mp3FrameIndex::Next(bool strict, Mp3FrameHeader* header, std::uint64_t* offset)
{
    std::uint64_t p = m_scan;
    while (p < m_end && Window(p)) {
        // Sync bytes are looked for only where the confirming headers are
        // in the window too.
        const std::uint64_t searchEnd = m_windowEnd == m_end ? m_end : m_windowEnd - kLookAhead;
        const std::uint8_t* from = m_window.data() + (p - m_windowStart);
        const void* sync = std::memchr(from, 0xFF, static_cast<std::size_t>(searchEnd - p));
        if (!sync) {
            // Unless the window already reaches the frames' end, less than two look-aheads remain
            // from here, so the next Window call refills.
            p = searchEnd;
            continue;
        }
        p += static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(sync) - from);
        if (!ParseAt(p, header)) {
            ++p;
            continue;
        }
        if (strict) {
            bool endOfScan = false;
            if (!Confirmed(p, *header, &endOfScan)) {
                // When the chain runs past the end, the strict scan stops here instead of trying
                // later sync bytes.
                if (endOfScan)
                    break;
                ++p;
                continue;
            }
        }
        *offset = p;
        // Resuming after the whole frame keeps sync-like bytes inside its data from being tried as
        // headers.
        m_scan = p + header->length;
        return Found::Frame;
    }
    m_scan = m_end;
    return Found::None;
}

bool Mp3FrameIndex::Scan(bool strict)
{
    m_entries.clear();
    // The lenient pass starts over from offset 0 with fresh totals, though with the m_end the
    // strict pass left.
    m_scan = 0;
    m_seconds = 0;
    m_maxLength = 0;
    m_twoChannels = false;
    m_sawPadded = m_sawUnpadded = false;
    Mp3FrameHeader header;
    std::uint64_t offset = 0;
    while (Next(strict, &header, &offset) == Found::Frame) {
        const double start = m_seconds;
        m_seconds += static_cast<double>(header.samples) / header.sampleRate;
        try {
            // Room for as many frames as the rest of the file holds at the
            // first frame's length; beyond that the array doubles. Steps of a
            // fixed size would copy an hour's index over and over.
            if (m_entries.empty())
                m_entries.reserve(std::max<std::uint64_t>(kInitialCapacity, (m_end - offset) / header.length + 1));
            // Both times are cut from the running total, not added up from cut frames, so the
            // error stays under a millisecond and each start equals the previous end: 0-26, 26-52,
            // 52-78 ms at 44100 Hz.
            m_entries.push_back({WholeMilliseconds(start), WholeMilliseconds(m_seconds), header.length, offset});
        } catch (const std::bad_alloc&) {
            break; // what was indexed so far stays
        }
        if (m_entries.size() == 1) {
            m_firstBitrate = header.bitrate;
            m_firstRate = header.sampleRate;
        }
        m_maxLength = std::max(m_maxLength, header.length);
        m_twoChannels = m_twoChannels || header.twoChannels;
        (header.padding ? m_sawPadded : m_sawUnpadded) = true;
    }
    m_scan = 0;
    return !m_entries.empty();
}

bool Mp3FrameIndex::Build(const std::uint8_t* data, std::uint64_t size)
{
    return Build(
        [data, size](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
            // Comparing by subtraction avoids an overflow in offset + count.
            if (offset > size || count > size - offset)
                return false;
            std::memcpy(out, data + offset, count);
            return true;
        },
        size);
}

bool Mp3FrameIndex::Build(const ReadBytes& read, std::uint64_t size)
{
    m_read = &read;
    m_end = size;
    m_windowStart = m_windowEnd = 0;
    bool built = false;
    std::uint8_t trailer[3];
    // Data shorter than the trailing tag cannot hold one, so it is scanned whole without this
    // read.
    if (size < kId3v1Size || read(size - kId3v1Size, trailer, sizeof trailer)) {
        if (size >= kId3v1Size && std::memcmp(trailer, "TAG", 3) == 0)
            m_end = size - kId3v1Size;
        built = Scan(true) || Scan(false);
    }
    // The reader belongs to the caller and may be gone after this call, so no pointer to it is
    // kept.
    m_read = nullptr;
    m_window = {};
    m_windowStart = m_windowEnd = 0;
    return built;
}

std::int64_t Mp3FrameIndex::Find(std::int64_t position) const
{
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), position,
                                        [](std::int64_t value, const Mp3FrameEntry& entry) { return value < entry.start; });
    // upper_bound gives the first entry starting after the position, so the one before it is the
    // only candidate. With starts 0 and 260000, position 260000 picks index 1; a position before
    // the first start, or in an empty index, has none.
    if (after == m_entries.begin())
        return -1;
    const auto entry = after - 1;
    return position < entry->end ? entry - m_entries.begin() : -1;
}

std::int64_t Mp3FrameIndex::Duration() const
{
    return WholeMilliseconds(m_seconds);
}

} // namespace spindle
