#include "platform/QuickTimeSampleTables.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr std::uint32_t Tag(const char (&name)[5])
{
    return std::uint32_t{static_cast<unsigned char>(name[0])} << 24
        | std::uint32_t{static_cast<unsigned char>(name[1])} << 16
        | std::uint32_t{static_cast<unsigned char>(name[2])} << 8 | static_cast<unsigned char>(name[3]);
}

// The boxes whose children the demultiplexer reads as boxes of the movie:
// it takes a table wherever it finds one, for the track read last, so a
// table inside any of them counts.
constexpr std::array kContainers = {Tag("moov"), Tag("trak"), Tag("mdia"), Tag("minf"), Tag("stbl"), Tag("moof"),
                                    Tag("traf"), Tag("dinf"), Tag("edts"), Tag("udta"), Tag("tref"), Tag("mvex"),
                                    Tag("sinf"), Tag("schi"), Tag("clip"), Tag("matt")};

// Bounds of the walk: boxes read in all (a long fragmented movie has tens of
// thousands; past the bound the rest is left to the demultiplexer, which
// reads fragments as it plays), nesting, and the inflated size of a
// compressed movie header.
constexpr int kMaxBoxes = 1 << 18;
constexpr int kMaxDepth = 12;
constexpr std::size_t kMaxMovieHeader = std::size_t{64} << 20;
constexpr std::size_t kMaxDeflateRatio = 1032;
// Sound counts samples, not bytes: the densest codings keep several in a
// byte (six in MACE 6:1, per channel). A sound track claiming more samples
// than this many for each byte of the file claims what no data holds.
constexpr std::uint64_t kSoundSamplesPerByte = 64;
// The demultiplexer cuts a chunk of sound into pieces of about this many
// samples, or of one packet where a packet holds more.
constexpr std::uint64_t kPieceSamples = 1024;
constexpr std::uint64_t kShortPieceSamples = 864; // 1024 cut to whole packets of 2..159 samples
constexpr std::uint64_t kLongPacket = 160;
// Stored tables are read in blocks of this many bytes.
constexpr long kTableBlock = 48 << 10;

std::uint32_t Be32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint64_t Be64(const std::uint8_t* bytes)
{
    return std::uint64_t{Be32(bytes)} << 32 | Be32(bytes + 4);
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

struct Box {
    std::uint32_t type = 0;
    std::int64_t payload = 0; // where its content starts
    std::int64_t end = 0;     // cut to its parent's end
};

// What one track's tables claim.
struct Track {
    std::uint32_t handler = 0;
    std::uint32_t codec = 0;          // the first sample description's
    std::uint32_t packetSamples = 0;  // samples per packet of a version 1 sound description
    bool sizes = false;               // a size table was found
    std::uint32_t sampleSize = 0;     // constant size; 0 with a table of sizes
    std::uint64_t sampleCount = 0;
    std::uint64_t tableBytes = 0;     // the size table's bytes in the file
    std::uint64_t tableFieldBits = 32;
    std::uint64_t chunks = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs; // first chunk, samples per chunk
    bool unitDurations = false;       // one time-to-sample entry of duration 1
    std::uint64_t counted = 0;        // the index entries counted for it so far
};

class Walk {
public:
    // `inflated`: the boxes are those of a compressed movie header.
    Walk(const QuickTimeSampleTables::ReadAt& read, std::int64_t fileSize, std::uint64_t& entries, int& boxes,
         bool inflated = false)
        : m_read(read), m_fileSize(static_cast<std::uint64_t>(fileSize)), m_entries(entries), m_boxes(boxes),
          m_inflated(inflated)
    {
    }

    // False when the boxes in [begin, end) claim what the data cannot hold.
    bool Boxes(std::int64_t begin, std::int64_t end, std::uint32_t parent, int depth, Track* track)
    {
        Box box;
        for (std::int64_t at = begin; at < end && m_boxes < kMaxBoxes; at = box.end) {
            ++m_boxes;
            if (!Next(at, end, box))
                return true; // the demultiplexer stops here too
            if (!Content(box, parent, depth, track))
                return false;
        }
        return true;
    }

private:
    bool Read(std::int64_t at, std::uint8_t* buffer, long length) const
    {
        return m_read(at, buffer, length) == length;
    }

    bool Next(std::int64_t at, std::int64_t end, Box& box) const
    {
        std::uint8_t header[16];
        if (end - at < 8 || !Read(at, header, 8))
            return false;
        std::uint64_t size = Be32(header);
        std::int64_t headerSize = 8;
        if (size == 1) {
            if (end - at < 16 || !Read(at + 8, header + 8, 8))
                return false;
            size = Be64(header + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(end - at);
        }
        if (size < static_cast<std::uint64_t>(headerSize))
            return false;
        box.type = Be32(header + 4);
        box.payload = at + headerSize;
        // A box cut short by its parent's or the file's end is read as far as it goes.
        box.end = size > static_cast<std::uint64_t>(end - at) ? end : at + static_cast<std::int64_t>(size);
        return true;
    }

    bool Content(const Box& box, std::uint32_t parent, int depth, Track* track)
    {
        const std::uint32_t type = box.type;
        if (std::find(kContainers.begin(), kContainers.end(), type) != kContainers.end()) {
            if (depth >= kMaxDepth)
                return true;
            if (type == Tag("trak")) {
                Track own;
                if (!Boxes(box.payload, box.end, type, depth + 1, &own) || !Finish(own))
                    return false;
                m_lastTrack = std::move(own);
                return true;
            }
            return Boxes(box.payload, box.end, type, depth + 1, track);
        }
        // A compressed header inside a compressed header is no movie's: each
        // would inflate its data once more.
        if (type == Tag("cmov"))
            return !m_inflated && CompressedHeader(box, depth);
        if (type == Tag("trun"))
            return Fragment(box);
        // The demultiplexer gives a table outside any track to the track it
        // read last: such a table changes that track, which is judged again.
        const bool outside = track == nullptr;
        if (outside) {
            if (!m_lastTrack)
                return true;
            track = &*m_lastTrack;
        }
        if (!Table(box, parent, *track))
            return false;
        return !outside || !ChangesTrack(type) || Finish(*track);
    }

    // The boxes Table reads into a track.
    static bool ChangesTrack(std::uint32_t type)
    {
        return type == Tag("hdlr") || type == Tag("stsd") || type == Tag("stsz") || type == Tag("stz2")
            || type == Tag("stco") || type == Tag("co64") || type == Tag("stts") || type == Tag("stsc");
    }

    // Reads a table box into its track; false when its count is no movie's.
    bool Table(const Box& box, std::uint32_t parent, Track& track) const
    {
        const std::uint32_t type = box.type;
        std::uint8_t head[48] = {};
        const std::int64_t length = std::min<std::int64_t>(box.end - box.payload, sizeof head);
        if (length < 12 || !Read(box.payload, head, static_cast<long>(length)))
            return true;
        // The demultiplexer makes these tables' arrays from the count they
        // claim before it reads an entry: a count the whole file could not
        // hold is no movie's.
        if (const std::uint64_t entryBytes = TableEntryBytes(type);
            entryBytes != 0 && SaturatingMultiply(Be32(head + 4), entryBytes) > m_fileSize)
            return false;
        if (type == Tag("hdlr") && parent == Tag("mdia")) {
            track.handler = Be32(head + 8);
        } else if (type == Tag("stsd") && length >= 26) {
            // Version and flags, the entry count, then the first entry: its
            // size and format, 6 reserved bytes and the reference index; for
            // sound, the description's version, and in version 1 the samples
            // of a packet after the 20 bytes of version 0.
            track.codec = Be32(head + 12);
            if ((head[24] << 8 | head[25]) == 1 && length >= 48)
                track.packetSamples = Be32(head + 44);
        } else if (type == Tag("stsz")) {
            track.sizes = true;
            track.sampleSize = Be32(head + 4);
            track.sampleCount = Be32(head + 8);
            track.tableBytes = static_cast<std::uint64_t>(box.end - box.payload - 12);
            track.tableFieldBits = 32;
        } else if (type == Tag("stz2")) {
            track.sizes = true;
            track.sampleSize = 0;
            track.sampleCount = Be32(head + 8);
            track.tableBytes = static_cast<std::uint64_t>(box.end - box.payload - 12);
            track.tableFieldBits = head[7];
        } else if (type == Tag("stco") || type == Tag("co64")) {
            const std::uint64_t entryBytes = type == Tag("stco") ? 4 : 8;
            // No more chunks than the table holds offsets for.
            track.chunks = std::min<std::uint64_t>(Be32(head + 4),
                                                    static_cast<std::uint64_t>(box.end - box.payload - 8) / entryBytes);
        } else if (type == Tag("stts")) {
            track.unitDurations = Be32(head + 4) == 1 && length >= 16 && Be32(head + 12) == 1;
        } else if (type == Tag("stsc")) {
            ReadRuns(box, track);
        }
        return true;
    }

    // The bytes of an entry of a table whose count follows its version and
    // flags, or 0 for other boxes.
    static std::uint64_t TableEntryBytes(std::uint32_t type)
    {
        if (type == Tag("stss") || type == Tag("stps") || type == Tag("stco"))
            return 4;
        if (type == Tag("stts") || type == Tag("ctts") || type == Tag("co64"))
            return 8;
        if (type == Tag("stsc"))
            return 12;
        return 0;
    }

    void ReadRuns(const Box& box, Track& track) const
    {
        std::uint8_t count[8];
        if (!Read(box.payload, count, 8))
            return;
        const std::int64_t stored = (box.end - box.payload - 8) / 12;
        std::int64_t left = std::min<std::int64_t>(Be32(count + 4), stored);
        std::vector<std::uint8_t> block;
        for (std::int64_t at = box.payload + 8; left > 0;) {
            const std::int64_t take = std::min<std::int64_t>(left, kTableBlock / 12);
            block.resize(static_cast<std::size_t>(take * 12));
            if (!Read(at, block.data(), static_cast<long>(block.size())))
                return;
            for (std::int64_t i = 0; i < take; ++i) {
                const std::uint8_t* entry = block.data() + i * 12;
                track.runs.emplace_back(Be32(entry), Be32(entry + 4));
            }
            at += take * 12;
            left -= take;
        }
    }

    // The entries a track makes, and whether its data can hold what it
    // claims. A track judged again counts its entries once.
    bool Finish(Track& track)
    {
        if (!track.sizes)
            return true;
        const bool sound = track.handler == Tag("soun");
        const std::uint64_t dataBytes = sound ? SaturatingMultiply(m_fileSize, kSoundSamplesPerByte) : m_fileSize;
        std::uint64_t entries = track.sampleCount;
        if (track.sampleSize == 0) {
            // Every sample's size is stored: the table itself must be there.
            if (SaturatingMultiply(track.sampleCount, track.tableFieldBits) > SaturatingMultiply(track.tableBytes, 8))
                return false;
        } else if (sound && track.unitDurations) {
            // Sound kept in chunks: an entry for each piece of a chunk.
            const std::uint64_t packet = track.codec == Tag("agsm") ? kLongPacket : track.packetSamples;
            std::uint64_t piece = kPieceSamples;
            if (packet >= kLongPacket)
                piece = packet;
            else if (packet > 1)
                piece = kShortPieceSamples;
            std::uint64_t samples = 0;
            entries = 0;
            for (std::size_t i = 0; i < track.runs.size(); ++i) {
                const std::uint64_t first = track.runs[i].first;
                const std::uint64_t next = i + 1 < track.runs.size() ? track.runs[i + 1].first : track.chunks + 1;
                const std::uint64_t chunks = next > first ? next - first : 0;
                const std::uint64_t perChunk = track.runs[i].second;
                samples = SaturatingAdd(samples, SaturatingMultiply(chunks, perChunk));
                const std::uint64_t pieces = std::max<std::uint64_t>(1, (perChunk + piece - 1) / piece);
                entries = SaturatingAdd(entries, SaturatingMultiply(chunks, pieces));
            }
            if (SaturatingMultiply(samples, track.sampleSize) > dataBytes)
                return false;
        } else if (SaturatingMultiply(track.sampleCount, track.sampleSize) > dataBytes) {
            return false; // samples of one size, each claimed without data
        }
        m_entries = SaturatingAdd(m_entries - std::min(m_entries, track.counted), entries);
        track.counted = entries;
        return true;
    }

    bool Fragment(const Box& box)
    {
        std::uint8_t head[8];
        if (box.end - box.payload < 8 || !Read(box.payload, head, 8))
            return true;
        const std::uint32_t flags = Be32(head) & 0xFFFFFF;
        const std::uint64_t count = Be32(head + 4);
        // Duration, size, flags and composition offset, each where its flag says.
        std::uint64_t perSample = 0;
        for (const std::uint32_t field : {0x100u, 0x200u, 0x400u, 0x800u})
            perSample += (flags & field) != 0 ? 4 : 0;
        if (SaturatingMultiply(count, std::max<std::uint64_t>(perSample, 1)) > m_fileSize)
            return false;
        m_entries = SaturatingAdd(m_entries, count);
        return true;
    }

    // A movie header kept compressed: inflated (as far as its data goes, up
    // to what it claims and the bound, under the budget) and walked as the
    // demultiplexer walks it.
    bool CompressedHeader(const Box& box, int depth)
    {
        std::uint8_t head[12];
        std::int64_t at = box.payload;
        std::int64_t dataAt = -1;
        std::uint32_t claimed = 0;
        std::uint64_t dataSize = 0;
        bool zlib = false;
        Box child;
        for (int seen = 0; at < box.end && seen < 4 && Next(at, box.end, child); ++seen, at = child.end) {
            if (child.type == Tag("dcom") && child.end - child.payload >= 4 && Read(child.payload, head, 4))
                zlib = Be32(head) == Tag("zlib");
            else if (child.type == Tag("cmvd") && child.end - child.payload > 4 && Read(child.payload, head, 4)) {
                claimed = Be32(head);
                dataAt = child.payload + 4;
                dataSize = static_cast<std::uint64_t>(child.end - dataAt);
            }
        }
        // Others the demultiplexer does not read.
        if (!zlib || dataAt < 0 || claimed == 0)
            return true;
        DecodeBudget::Charge charge;
        if (dataSize > kMaxMovieHeader || !charge.TakeFromCurrent(static_cast<std::size_t>(dataSize)))
            return false;
        const std::size_t limit = std::min<std::size_t>(
            {claimed, kMaxMovieHeader, static_cast<std::size_t>(dataSize) * kMaxDeflateRatio});
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(dataSize));
        if (!Read(dataAt, packed.data(), static_cast<long>(packed.size())))
            return true;
        std::vector<std::uint8_t> header;
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return true;
        stream.next_in = packed.data();
        stream.avail_in = static_cast<uInt>(packed.size());
        int result = Z_OK;
        std::size_t inflated = 0;
        bool refused = false;
        while (result == Z_OK) {
            // Once the bound is filled, only the stream's end may follow.
            if (inflated == header.size() && header.size() < limit) {
                const std::size_t grown = std::min(limit, std::max<std::size_t>(64 << 10, 2 * header.size()));
                refused = !charge.TakeFromCurrent(grown + packed.size());
                if (refused)
                    break;
                header.resize(grown);
            }
            stream.next_out = header.data() + inflated;
            stream.avail_out = static_cast<uInt>(header.size() - inflated);
            result = inflate(&stream, Z_NO_FLUSH);
            inflated = header.size() - stream.avail_out;
        }
        inflateEnd(&stream);
        if (result != Z_STREAM_END) {
            // A header that inflates past the bounds is refused; one whose
            // data breaks, or yields more than it claims, the demultiplexer
            // refuses by itself.
            return !refused && (inflated < limit || limit == claimed);
        }
        header.resize(inflated);
        const QuickTimeSampleTables::ReadAt memory = [&header](std::int64_t position, std::uint8_t* buffer,
                                                               long length) -> long {
            if (position < 0 || static_cast<std::uint64_t>(position) > header.size())
                return -1;
            const auto count = std::min<std::size_t>(static_cast<std::size_t>(length),
                                                     header.size() - static_cast<std::size_t>(position));
            std::copy_n(header.data() + position, count, buffer);
            return static_cast<long>(count);
        };
        Walk inner(memory, static_cast<std::int64_t>(m_fileSize), m_entries, m_boxes, true);
        return inner.Boxes(0, static_cast<std::int64_t>(header.size()), Tag("moov"), depth + 1, nullptr);
    }

    const QuickTimeSampleTables::ReadAt& m_read;
    const std::uint64_t m_fileSize;
    std::uint64_t& m_entries;
    int& m_boxes;
    const bool m_inflated;
    std::optional<Track> m_lastTrack;
};

bool CountIndexEntries(const QuickTimeSampleTables::ReadAt& read, std::int64_t size, std::uint64_t& entries)
{
    entries = 0;
    // Every file is walked, whatever its first box: the demultiplexer takes a
    // file for a movie wherever among its top boxes it finds one it knows,
    // and skips the boxes it does not know. A file of another kind ends the
    // walk at its first few bytes, and claims no tables.
    int boxes = 0;
    return Walk(read, size, entries, boxes).Boxes(0, size, 0, 0, nullptr);
}

} // namespace

bool QuickTimeSampleTables::Admit(const ReadAt& read, std::int64_t size, DecodeBudget::Charge& charge)
{
    // A part of the caller's budget where one is current, else one of its own.
    DecodeBudget budget;
    const DecodeBudget::Scope scope(budget);
    std::uint64_t entries = 0;
    if (!CountIndexEntries(read, size, entries))
        return false;
    const std::uint64_t bytes = SaturatingMultiply(entries, kIndexBytesPerEntry);
    return bytes <= std::numeric_limits<std::size_t>::max() && charge.TakeFromCurrent(static_cast<std::size_t>(bytes));
}

bool QuickTimeSampleTables::Admit(const std::string& path, DecodeBudget::Charge& charge)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return true;
    file.seekg(0, std::ios::end);
    const std::int64_t size = file.tellg();
    if (size < 0)
        return true;
    const ReadAt read = [&file, size](std::int64_t position, std::uint8_t* buffer, long length) -> long {
        if (position < 0 || position > size || length < 0)
            return -1;
        file.clear();
        file.seekg(position);
        file.read(reinterpret_cast<char*>(buffer), std::min<std::int64_t>(length, size - position));
        return static_cast<long>(file.gcount());
    };
    return Admit(read, size, charge);
}

} // namespace platform
