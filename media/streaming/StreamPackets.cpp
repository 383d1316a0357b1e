/*
 * Turns samples, pin descriptions, stream headers and segments into packed payload bytes and back.
 * Each payload writer clears the caller's vector and appends its fields with Put; the matching
 * reader picks them up with Get at the same offsets, so a field added or moved on one side must
 * change on the other and in the size constants. Sample payloads differ in that their flags decide
 * which fields follow, and SampleHeaderSize gives both sides the resulting length. The frame
 * header is written and checked apart from the payload, and nothing is kept between calls.
 */
#include "media/streaming/StreamPackets.h"

#include "platform/com/TaskMemory.h"
#include "platform/dshow/MediaType.h"

#include <cstring>
#include <algorithm>

using namespace platform;

namespace media_packets {
namespace {

// Little-endian fields, written at the end of a buffer and read at an offset
// the caller has checked against the length.
template <class T>
void Put(std::vector<std::uint8_t>& out, T value)
{
    // The old end is noted before the resize, and data() is asked for after it, because growing
    // may move the buffer.
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    // Fields follow each other without padding, so an eight-byte time can land at offset 2 or 6;
    // memcpy has no alignment needs, unlike a typed store.
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <class T>
T Get(const std::uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Bytes in front of the media data: 4 for pin and flags, 8 for each single time, 16 for the pair
// of media times. Flags 0x03 give 4 + 8 + 8 = 20, and 0x07 gives the largest header, 36. The
// remaining flags carry no field and add nothing.
std::size_t SampleHeaderSize(std::uint16_t flags)
{
    std::size_t size = 4;
    if (flags & HasStartTime)
        size += 8;
    if (flags & HasStopTime)
        size += 8;
    if (flags & HasMediaTimes)
        size += 16;
    return size;
}

// The 72 bytes of a media type as they travel: pUnk always 0, pbFormat the
// low 32 bits of our pointer (meaningless to the reader, kept for its width).
void PutMediaType(std::vector<std::uint8_t>& out, const AM_MEDIA_TYPE& type)
{
    Put(out, type.majortype);
    Put(out, type.subtype);
    // The explicit types hold each number at four bytes whatever the width of the structure's
    // member. DeserializePinDescription relies on the resulting offsets: 32 and 36 for these two,
    // 40 for the sample size, 44 for the format type and 64 for cbFormat.
    Put<std::int32_t>(out, type.bFixedSizeSamples);
    Put<std::int32_t>(out, type.bTemporalCompression);
    Put<std::uint32_t>(out, type.lSampleSize);
    Put(out, type.formattype);
    Put<std::uint32_t>(out, 0);
    Put<std::uint32_t>(out, type.cbFormat);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(type.pbFormat)));
}

} // namespace

void WritePacketHeader(std::uint16_t type, std::size_t payloadLength, std::uint8_t out[kHeaderSize])
{
    // The length counts the frame too: a 38-byte payload is announced as 46. The sum has to fit in
    // 32 bits.
    const std::uint32_t length = static_cast<std::uint32_t>(payloadLength + kHeaderSize);
    std::memcpy(out, &kMagic, 2);
    std::memcpy(out + 2, &type, 2);
    std::memcpy(out + 4, &length, 4);
}

// There is no length argument, so the caller must already hold eight bytes. The fields are filled
// in even when the answer is false. After true, length is at least 8, so taking the header off it
// cannot wrap.
bool ReadPacketHeader(const std::uint8_t* bytes, PacketHeader& header)
{
    header.magic = Get<std::uint16_t>(bytes);
    header.type = Get<std::uint16_t>(bytes + 2);
    header.length = Get<std::uint32_t>(bytes + 4);
    return header.magic == kMagic && header.length >= kHeaderSize;
}

bool SerializeSample(IMediaSample* sample, std::uint16_t pin, std::vector<std::uint8_t>& out)
{
    out.clear();
    BYTE* data = nullptr;
    if (!sample || FAILED(sample->GetPointer(&data)) || !data)
        return false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    std::uint16_t flags = 0;
    // A start without a stop is reported by a success code of its own, so exact values are
    // compared; with other results both time flags stay clear.
    const HRESULT times = sample->GetTime(&start, &stop);
    if (times == S_OK)
        flags |= HasStartTime | HasStopTime;
    else if (times == VFW_S_NO_STOP_TIME)
        flags |= HasStartTime;
    // These queries answer no with S_FALSE, which SUCCEEDED would accept, so only S_OK sets a
    // flag.
    if (sample->IsSyncPoint() == S_OK)
        flags |= SyncPoint;
    if (sample->IsPreroll() == S_OK)
        flags |= Preroll;
    if (sample->IsDiscontinuity() == S_OK)
        flags |= Discontinuity;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        flags |= HasMediaTimes;

    // A negative length counts as zero, which keeps the size_t cast and the end pointer of the
    // copy in range.
    const LONG dataLength = std::max<LONG>(0, sample->GetActualDataLength());
    out.reserve(SampleHeaderSize(flags) + static_cast<std::size_t>(dataLength));
    Put(out, pin);
    Put(out, flags);
    // Start, stop, media times: DeserializeSample walks the fields in this order, and
    // PeekSampleStartTime depends on the start coming first.
    if (flags & HasStartTime)
        Put(out, start);
    if (flags & HasStopTime)
        Put(out, stop);
    if (flags & HasMediaTimes) {
        Put(out, mediaStart);
        Put(out, mediaStop);
    }
    out.insert(out.end(), data, data + dataLength);
    return true;
}

bool DeserializeSample(const std::uint8_t* payload, std::size_t length, IMediaSample* target)
{
    // Four bytes must be present before the flags can be read; only the flags tell how long the
    // whole header is.
    if (!target || length < 4)
        return false;
    const std::uint16_t flags = Get<std::uint16_t>(payload + 2);
    const std::size_t header = SampleHeaderSize(flags);
    if (length < header)
        return false;
    // Cannot wrap, since the header was just found to fit. A 120-byte payload with flags 0x03 has
    // a 20-byte header and so 100 bytes of data.
    const std::size_t dataLength = length - header;
    BYTE* data = nullptr;
    // A sample never takes more than its buffer holds, whatever the peer says.
    if (dataLength > static_cast<std::size_t>(std::max<LONG>(0, target->GetSize())) ||
        FAILED(target->GetPointer(&data)) || (!data && dataLength > 0) ||
        FAILED(target->SetActualDataLength(static_cast<LONG>(dataLength))))
        return false;

    std::size_t at = 4;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (flags & HasStartTime) {
        start = Get<REFERENCE_TIME>(payload + at);
        at += 8;
    }
    if (flags & HasStopTime) {
        stop = Get<REFERENCE_TIME>(payload + at);
        at += 8;
    }
    // Without a start both times are cleared, even if a stop was sent; its eight bytes were still
    // stepped over so that the later fields are found.
    if (flags & HasStartTime)
        target->SetTime(&start, (flags & HasStopTime) ? &stop : nullptr);
    else
        target->SetTime(nullptr, nullptr);
    // Each property is set either way, so a reused sample keeps nothing from its previous
    // contents.
    target->SetSyncPoint((flags & SyncPoint) ? 1 : 0);
    target->SetPreroll((flags & Preroll) ? 1 : 0);
    target->SetDiscontinuity((flags & Discontinuity) ? 1 : 0);
    if (flags & HasMediaTimes) {
        LONGLONG mediaStart = Get<LONGLONG>(payload + at);
        LONGLONG mediaStop = Get<LONGLONG>(payload + at + 8);
        at += 16;
        target->SetMediaTime(&mediaStart, &mediaStop);
    } else {
        target->SetMediaTime(nullptr, nullptr);
    }
    // By now the offset has passed every announced field and equals the header size. For an empty
    // payload data may be null, and the copy is skipped.
    if (dataLength > 0)
        std::memcpy(data, payload + at, dataLength);
    return true;
}

bool PeekSamplePin(const std::uint8_t* payload, std::size_t length, std::uint16_t& pin)
{
    if (length < 4)
        return false;
    pin = Get<std::uint16_t>(payload);
    return true;
}

// The start is the first optional field, so it sits at offset 4 whatever other flags are set, and
// 4 + 8 = 12 bytes are enough to read it.
bool PeekSampleStartTime(const std::uint8_t* payload, std::size_t length, REFERENCE_TIME& start)
{
    if (length < 12 || (Get<std::uint16_t>(payload + 2) & HasStartTime) == 0)
        return false;
    start = Get<REFERENCE_TIME>(payload + 4);
    return true;
}

bool SerializePinDescription(const PinDescription& description, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!description.type || description.type->pUnk)
        return false;
    const AM_MEDIA_TYPE& type = *description.type;
    // A null pbFormat means no format block, whatever cbFormat says. PutMediaType writes cbFormat
    // unchanged, which is why the count is overwritten afterwards.
    const std::uint32_t formatLength = type.pbFormat ? type.cbFormat : 0;
    out.reserve(kPinDescriptionFixedSize + formatLength);
    // Pin fills bytes 0 to 1 and bitrate 2 to 5, so the media type starts at 6 and its cbFormat
    // lies at 6 + 64 = 70.
    Put(out, description.pin);
    Put(out, description.bitrate);
    PutMediaType(out, type);
    // The count on the wire must match the block that follows it.
    std::memcpy(out.data() + 6 + 64, &formatLength, 4);
    if (formatLength > 0)
        out.insert(out.end(), type.pbFormat, type.pbFormat + formatLength);
    return true;
}

bool DeserializePinDescription(const std::uint8_t* payload, std::size_t length, PinDescription& description)
{
    if (length < kPinDescriptionFixedSize)
        return false;
    const std::uint32_t formatLength = Get<std::uint32_t>(payload + 6 + 64);
    // The subtraction cannot wrap after the check above. A count of 30 needs exactly 108 bytes, so
    // the allocation and copy below are bounded by what was received.
    if (length - kPinDescriptionFixedSize != formatLength)
        return false;

    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type)
        return false;
    // Zeroing leaves pUnk and pbFormat null, so DeleteMediaType can clean up a half-filled record.
    // The pointer values in the payload are never read.
    std::memset(static_cast<void*>(type), 0, sizeof(AM_MEDIA_TYPE));
    const std::uint8_t* at = payload + 6;
    type->majortype = Get<GUID>(at);
    type->subtype = Get<GUID>(at + 16);
    type->bFixedSizeSamples = Get<std::int32_t>(at + 32);
    type->bTemporalCompression = Get<std::int32_t>(at + 36);
    type->lSampleSize = Get<std::uint32_t>(at + 40);
    type->formattype = Get<GUID>(at + 44);
    if (formatLength > 0) {
        type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(formatLength));
        if (!type->pbFormat) {
            DeleteMediaType(type);
            return false;
        }
        std::memcpy(type->pbFormat, payload + kPinDescriptionFixedSize, formatLength);
        type->cbFormat = formatLength;
    }
    // The result is written only once nothing can fail, so a refused payload leaves the
    // description untouched. A type pointer already in it is overwritten, not freed.
    description.pin = Get<std::uint16_t>(payload);
    description.bitrate = Get<std::uint32_t>(payload + 2);
    description.type = type;
    return true;
}

// Packs 2 + 4 + 8 + 8 + 16 = 38 bytes, which puts the fields at offsets 0, 2, 6, 14 and 22 for the
// reader.
void SerializeStreamHeader(const StreamHeader& header, std::vector<std::uint8_t>& out)
{
    out.clear();
    Put(out, header.pinCount);
    Put(out, header.capabilities);
    Put(out, header.duration);
    Put(out, header.stopPosition);
    Put(out, header.timeFormat);
}

bool DeserializeStreamHeader(const std::uint8_t* payload, std::size_t length, StreamHeader& header)
{
    if (length != kStreamHeaderSize)
        return false;
    header.pinCount = Get<std::uint16_t>(payload);
    header.capabilities = Get<std::uint32_t>(payload + 2);
    header.duration = Get<REFERENCE_TIME>(payload + 6);
    header.stopPosition = Get<REFERENCE_TIME>(payload + 14);
    header.timeFormat = Get<GUID>(payload + 22);
    return true;
}

void SerializePinIndex(std::uint16_t pin, std::vector<std::uint8_t>& out)
{
    out.clear();
    Put(out, pin);
}

bool DeserializePinIndex(const std::uint8_t* payload, std::size_t length, std::uint16_t& pin)
{
    if (length != 2)
        return false;
    pin = Get<std::uint16_t>(payload);
    return true;
}

void SerializeNewSegment(const NewSegment& segment, std::vector<std::uint8_t>& out)
{
    out.clear();
    Put(out, segment.pin);
    Put(out, segment.start);
    Put(out, segment.stop);
    Put(out, segment.rate);
}

// The fields lie at 0, 2, 10 and 18; with the eight-byte rate at the end that makes 26 bytes, and
// a payload of another size is refused before the segment is changed.
bool DeserializeNewSegment(const std::uint8_t* payload, std::size_t length, NewSegment& segment)
{
    if (length != kNewSegmentSize)
        return false;
    segment.pin = Get<std::uint16_t>(payload);
    segment.start = Get<REFERENCE_TIME>(payload + 2);
    segment.stop = Get<REFERENCE_TIME>(payload + 10);
    segment.rate = Get<double>(payload + 18);
    return true;
}

} // namespace media_packets
