#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace spindle {

// One MPEG audio frame header (MPEG-1 or MPEG-2, layers I to III).
struct Mp3FrameHeader {
    int version = 0; // 1 or 2
    int layer = 0;   // 1, 2 or 3
    bool crc = false;
    std::uint32_t bitrate = 0; // bits per second
    std::uint32_t sampleRate = 0;
    bool padding = false;
    bool twoChannels = false;
    std::uint32_t length = 0; // bytes of the whole frame
    std::uint32_t samples = 0; // per channel
};

// The header at `offset` of `data`; false where none parses (MPEG-2.5,
// free-format and reserved values included).
bool ParseMp3FrameHeader(const std::uint8_t* data, std::uint64_t size, std::uint64_t offset, Mp3FrameHeader* header);

// Times in 100-ns units, whole milliseconds.
struct Mp3FrameEntry {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint32_t length = 0;
    std::uint64_t offset = 0;
};

// The frames of an MP3 file, found by one scan. The strict scan takes a
// header only when the next two headers follow it back to back (or one
// after another 2 bytes apart for frames with a CRC), so sync words inside
// a tag or picture are skipped; a chain that reaches the end of the data,
// or a trailing ID3v1 tag, exactly confirms too. When the strict scan finds
// nothing the lenient scan takes every header. The scan reads the file
// through a window of its own, so a file that ends short of its size ends
// the scan there.
class Mp3FrameIndex {
public:
    static constexpr std::size_t kInitialCapacity = 12000;
    // Reads exactly `count` bytes at `offset` into `out`; false when the
    // source no longer holds them.
    using ReadBytes = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t count)>;

    // False when no frame is found; the entries and statistics are replaced.
    bool Build(const std::uint8_t* data, std::uint64_t size);
    bool Build(const ReadBytes& read, std::uint64_t size);

    const std::vector<Mp3FrameEntry>& Entries() const { return m_entries; }
    // The entry with start <= position < end, or -1.
    std::int64_t Find(std::int64_t position) const;

    double DurationSeconds() const { return m_seconds; }
    std::int64_t Duration() const;
    std::uint32_t MaxFrameLength() const { return m_maxLength; }
    bool AnyTwoChannels() const { return m_twoChannels; }
    std::uint32_t FirstBitrate() const { return m_firstBitrate; }
    std::uint32_t FirstSampleRate() const { return m_firstRate; }
    bool SawPadded() const { return m_sawPadded; }
    bool SawUnpadded() const { return m_sawUnpadded; }

private:
    enum class Found { Frame, None };
    // The next frame from m_scan on, the scan moved past it.
    Found Next(bool strict, Mp3FrameHeader* header, std::uint64_t* offset);
    bool Confirmed(std::uint64_t p, const Mp3FrameHeader& header, bool* endOfScan) const;
    bool Scan(bool strict);
    // Brings [p, p + 2 x look-ahead) into the window, as far as the frames
    // go; false, with the frames ending at p, when the source ends first.
    bool Window(std::uint64_t p);
    bool ParseAt(std::uint64_t p, Mp3FrameHeader* header) const;

    const ReadBytes* m_read = nullptr;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    std::uint64_t m_windowEnd = 0;
    std::uint64_t m_end = 0; // where the frames end: before a trailing ID3v1 tag
    std::uint64_t m_scan = 0;
    std::vector<Mp3FrameEntry> m_entries;
    double m_seconds = 0;
    std::uint32_t m_maxLength = 0;
    bool m_twoChannels = false;
    std::uint32_t m_firstBitrate = 0;
    std::uint32_t m_firstRate = 0;
    bool m_sawPadded = false;
    bool m_sawUnpadded = false;
};

} // namespace spindle
