#include "filters/spindle/Id3PictureTag.h"

#include "platform/DecodeBudget.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace spindle {

namespace {

constexpr std::size_t kTagHeader = 10;
// The bytes a v2.3 or v2.4 frame's flags may add before its data: a
// claimed length, a group and an encryption method.
constexpr std::size_t kFlagBytes = 6;

// Tag header flags.
constexpr std::uint8_t kTagUnsync = 0x80;
constexpr std::uint8_t kTagExtended = 0x40; // in v2.2: the whole tag compressed

// Frame format flags (the second flag byte) of v2.3 and of v2.4.
constexpr std::uint8_t kV3Compressed = 0x80;
constexpr std::uint8_t kV3Encrypted = 0x40;
constexpr std::uint8_t kV3Grouped = 0x20;
constexpr std::uint8_t kV4Grouped = 0x40;
constexpr std::uint8_t kV4Compressed = 0x08;
constexpr std::uint8_t kV4Encrypted = 0x04;
constexpr std::uint8_t kV4Unsync = 0x02;
constexpr std::uint8_t kV4Length = 0x01;

// The most a deflate stream yields for each byte of it (a run of 258 bytes
// from under two bits), and a little for its ends: a frame claiming more than
// its data can give is refused before anything is inflated.
constexpr std::size_t kMaxDeflateRatio = 1032;
constexpr std::size_t kDeflateSlack = 1024;
// The first step of an inflate buffer, which then doubles as data arrives.
constexpr std::size_t kFirstInflateStep = 64u << 10;
// All the walk inflates, in pictures of the limit: a tag of thousands of
// compressed frames that each fill most of their claim and then break costs
// no more than this.
constexpr std::size_t kInflatedPictures = 4;

bool SyncSafe(const std::uint8_t* bytes, std::uint32_t& value)
{
    if (((bytes[0] | bytes[1] | bytes[2] | bytes[3]) & 0x80) != 0)
        return false;
    value = std::uint32_t{bytes[0]} << 21 | std::uint32_t{bytes[1]} << 14 | std::uint32_t{bytes[2]} << 7 | bytes[3];
    return true;
}

std::uint32_t BigEndian(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::size_t value, std::size_t count)
{
    for (std::size_t i = count; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool IsFrameId(const std::uint8_t* id, std::size_t count)
{
    return std::all_of(id, id + count, [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Reads a tag's bytes from the file up to the tag's end, small reads through
// a buffer of its own; with unsynchronisation, the zero byte after each 0xFF
// is dropped as it is met. A file that now ends before the tag does ends the
// reading there.
class TagCursor {
public:
    TagCursor(const FileReader& file, std::uint64_t at, std::uint64_t size, bool unsync)
        : m_file(file), m_at(at), m_end(at + size), m_unsync(unsync)
    {
    }

    // Into `out`, or past the bytes when `out` is null; false when the tag
    // ends first.
    bool Read(std::uint8_t* out, std::size_t count)
    {
        if (!m_unsync) {
            if (count > Left())
                return false;
            if (out && count > 0 && !Copy(out, count))
                return false;
            m_at += count;
            return true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* byte = m_at == m_end ? nullptr : Buffered(m_at, 1);
            if (!byte)
                return false;
            const std::uint8_t value = *byte;
            ++m_at;
            if (value == 0xFF && m_at != m_end) {
                const std::uint8_t* next = Buffered(m_at, 1);
                if (!next)
                    return false;
                if (*next == 0x00)
                    ++m_at;
            }
            if (out)
                out[i] = value;
        }
        return true;
    }
    bool Skip(std::size_t count) { return Read(nullptr, count); }
    // The stored bytes left: no more than this can still be read.
    std::size_t Left() const { return static_cast<std::size_t>(m_end - m_at); }

private:
    static constexpr std::size_t kChunk = 64u << 10;

    // [offset, offset + count) of the tag from the buffer, refilled from the
    // file where it does not hold them; count is at most a chunk.
    const std::uint8_t* Buffered(std::uint64_t offset, std::size_t count)
    {
        if (offset < m_bufferStart || offset + count > m_bufferStart + m_buffer.size()) {
            const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, m_end - offset));
            m_buffer.resize(size);
            if (count > size || !m_file.ReadAt(offset, m_buffer.data(), size)) {
                m_buffer.clear();
                return nullptr;
            }
            m_bufferStart = offset;
        }
        return m_buffer.data() + (offset - m_bufferStart);
    }

    bool Copy(std::uint8_t* out, std::size_t count)
    {
        if (count > kChunk)
            return m_file.ReadAt(m_at, out, count);
        const std::uint8_t* bytes = Buffered(m_at, count);
        if (!bytes)
            return false;
        std::memcpy(out, bytes, count);
        return true;
    }

    const FileReader& m_file;
    std::uint64_t m_at;
    std::uint64_t m_end;
    bool m_unsync;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_bufferStart = 0;
};

// Inflates `data` into exactly `claimed` bytes, growing `body` only as far
// as the data fills it and taking each growth from the current decode
// budget; at most `limit` bytes are inflated. False when the data breaks,
// ends short, holds more, or a limit is met.
bool InflateClaimed(const std::uint8_t* data, std::size_t size, std::size_t claimed, std::size_t limit,
                    std::vector<std::uint8_t>& body, std::size_t& inflated)
{
    inflated = 0;
    if (claimed > limit || claimed > size * kMaxDeflateRatio + kDeflateSlack)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size); // under the frame limit
    platform::DecodeBudget::Charge charge;
    int result = Z_OK;
    while (result == Z_OK) {
        if (inflated == body.size() && body.size() < claimed) {
            const std::size_t grown = std::min(claimed, std::max(kFirstInflateStep, 2 * body.size()));
            if (!charge.TakeFromCurrent(grown))
                break;
            body.resize(grown);
        }
        // Once the claim is filled, only the stream's end may follow: with
        // no room left, more data makes no progress.
        stream.next_out = body.data() + inflated;
        stream.avail_out = static_cast<uInt>(body.size() - inflated);
        result = inflate(&stream, Z_NO_FLUSH);
        inflated = body.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END && inflated == claimed;
}

std::vector<std::uint8_t> Resynchronised(const std::vector<std::uint8_t>& stored)
{
    std::vector<std::uint8_t> plain;
    plain.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        plain.push_back(stored[i]);
        if (stored[i] == 0xFF && i + 1 < stored.size() && stored[i + 1] == 0x00)
            ++i;
    }
    return plain;
}

bool SkipExtendedHeader(TagCursor& tag, int major)
{
    std::uint8_t size[4];
    if (!tag.Read(size, 4))
        return false;
    if (major == 3)
        return tag.Skip(BigEndian(size, 4)); // the size leaves itself out
    std::uint32_t whole = 0;
    return SyncSafe(size, whole) && whole >= 6 && tag.Skip(whole - 4);
}

} // namespace

std::vector<std::uint8_t> Id3PictureTag::Extract(const FileReader& file) const
{
    std::uint8_t data[kTagHeader];
    if (file.Size() < kTagHeader || !file.ReadAt(0, data, kTagHeader) || std::memcmp(data, "ID3", 3) != 0)
        return {};
    const int major = data[3];
    const std::uint8_t flags = data[5];
    std::uint32_t tagSize = 0;
    if (major < 2 || major > 4 || data[4] == 0xFF || !SyncSafe(data + 6, tagSize))
        return {};
    // A v2.2 tag compressed as a whole uses a scheme that was never defined.
    if (major == 2 && (flags & kTagExtended) != 0)
        return {};
    // A tag cut short by the end of the file is read as far as it goes.
    TagCursor tag(file, kTagHeader, std::min<std::uint64_t>(tagSize, file.Size() - kTagHeader),
                  major < 4 && (flags & kTagUnsync) != 0);
    if (major > 2 && (flags & kTagExtended) != 0 && !SkipExtendedHeader(tag, major))
        return {};

    const std::size_t idSize = major == 2 ? 3 : 4;
    const std::size_t headerSize = major == 2 ? 6 : 10;
    const std::string_view pictureId = major == 2 ? "PIC" : "APIC";
    // Stored v2.4 frames may be unsynchronised: twice the body at most.
    const std::size_t maxStored = 2 * m_maxBody + kFlagBytes;
    // The caller's budget, where it runs one, bounds this one too.
    platform::DecodeBudget budget;
    const platform::DecodeBudget::Scope scope(budget);
    std::size_t inflateLeft = kInflatedPictures * m_maxBody;
    for (;;) {
        std::uint8_t header[10];
        // Padding, or bytes that are no frame: nothing after them is read.
        if (!tag.Read(header, headerSize) || !IsFrameId(header, idSize))
            return {};
        std::uint32_t frameSize = 0;
        if (major == 2)
            frameSize = BigEndian(header + 3, 3);
        else if (major == 3)
            frameSize = BigEndian(header + 4, 4);
        else if (!SyncSafe(header + 4, frameSize))
            return {};
        // Every frame lies inside the tag, or the walk ends.
        if (frameSize > tag.Left())
            return {};
        if (std::string_view(reinterpret_cast<const char*>(header), idSize) != pictureId || frameSize > maxStored) {
            if (!tag.Skip(frameSize))
                return {};
            continue;
        }
        platform::DecodeBudget::Charge storedCharge;
        if (!storedCharge.TakeFromCurrent(frameSize))
            return {};
        std::vector<std::uint8_t> stored(frameSize);
        if (!tag.Read(stored.data(), frameSize))
            return {};
        std::vector<std::uint8_t> body;
        if (!FrameBody(major, flags, header[9], std::move(stored), body, inflateLeft))
            continue;
        std::vector<std::uint8_t> plain = {'I', 'D', '3', static_cast<std::uint8_t>(major == 2 ? 2 : 3), 0, 0};
        const std::size_t whole = headerSize + body.size();
        for (int shift = 21; shift >= 0; shift -= 7)
            plain.push_back(static_cast<std::uint8_t>((whole >> shift) & 0x7F));
        plain.insert(plain.end(), pictureId.begin(), pictureId.end());
        // A v2.2 body came with a three-byte size, so it fits one.
        PutBigEndian(plain, body.size(), major == 2 ? 3 : 4);
        if (major != 2)
            plain.insert(plain.end(), {0, 0});
        plain.insert(plain.end(), body.begin(), body.end());
        return plain;
    }
}

bool Id3PictureTag::FrameBody(int major, std::uint8_t tagFlags, std::uint8_t format, std::vector<std::uint8_t> stored,
                              std::vector<std::uint8_t>& body, std::size_t& inflateLeft) const
{
    std::size_t at = 0;
    std::uint32_t claimed = 0;
    bool compressed = false;
    if (major == 3) {
        if ((format & kV3Encrypted) != 0)
            return false;
        compressed = (format & kV3Compressed) != 0;
        if (compressed) {
            if (stored.size() < 4)
                return false;
            claimed = BigEndian(stored.data(), 4);
            at = 4;
        }
        if ((format & kV3Grouped) != 0)
            ++at;
    } else if (major == 4) {
        if ((format & kV4Encrypted) != 0)
            return false;
        if ((format & kV4Unsync) != 0 || (tagFlags & kTagUnsync) != 0)
            stored = Resynchronised(stored);
        if ((format & kV4Grouped) != 0)
            ++at;
        const bool hasLength = (format & kV4Length) != 0;
        if (hasLength) {
            if (stored.size() < at + 4 || !SyncSafe(stored.data() + at, claimed))
                return false;
            at += 4;
        }
        compressed = (format & kV4Compressed) != 0;
        if (compressed && !hasLength)
            return false;
    }
    if (at > stored.size())
        return false;
    const std::uint8_t* rest = stored.data() + at;
    const std::size_t restSize = stored.size() - at;
    if (compressed) {
        // Inflated into exactly the size claimed, which the limit bounds.
        if (claimed == 0 || claimed > m_maxBody)
            return false;
        std::size_t inflated = 0;
        const bool whole = InflateClaimed(rest, restSize, claimed, inflateLeft, body, inflated);
        inflateLeft -= inflated;
        if (!whole)
            return false;
    } else {
        if (restSize > m_maxBody)
            return false;
        body.assign(rest, rest + restSize);
    }
    // A v2.4 description in UTF-8 ends with one zero byte, as a Latin-1 one
    // does; the v2.3 tag handed on has no UTF-8.
    if (major == 4 && !body.empty() && body[0] == 3)
        body[0] = 0;
    return true;
}

} // namespace spindle
