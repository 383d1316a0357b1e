/*
 * Cuts one byte stream into pieces of one size, feeds them to a packet assembler and tries the
 * reader of each packet's type on the payload it gives. A first pass with the input as one piece
 * gives the reference list of packets. One further pass for each smaller piece size must give an
 * equal list. Faults travel up as non-empty text, and the first one ends the check.
 */
#include "fuzz/bodies/media/MediaPacketFuzzBody.h"

#include "media/streaming/PacketAssembler.h"
#include "media/streaming/StreamPackets.h"
#include "platform/dshow/MediaSample.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <vector>

using namespace platform;
using namespace media_packets;

namespace {

constexpr LONG kSampleBuffer = 4096;

// Two passes agree when type, payload length and read result match packet by packet; the payload
// bytes themselves are not compared.
struct Seen {
    std::uint16_t type;
    std::size_t length;
    bool read;
    bool operator==(const Seen&) const = default;
};

// A payload its reader refuses is no fault: the refusal goes out through read, and the caller
// compares it between piece sizes.
std::string ReadPayload(const PacketHeader& header, const std::vector<std::uint8_t>& payload, bool& read)
{
    const std::uint8_t* bytes = payload.data();
    const std::size_t length = payload.size();
    switch (header.type) {
    case StreamHeaderPacket: {
        StreamHeader stream;
        read = DeserializeStreamHeader(bytes, length, stream);
        break;
    }
    case PinDescriptionPacket: {
        PinDescription description;
        read = DeserializePinDescription(bytes, length, description);
        // The type is looked into only after a successful read. A format block of 10 bytes must
        // come in a payload of exactly kPinDescriptionFixedSize + 10.
        if (read && description.type->cbFormat + kPinDescriptionFixedSize != length)
            return "a pin description's format block differs from its payload";
        DeleteMediaType(description.type);
        break;
    }
    case SamplePacket: {
        std::vector<BYTE> buffer(kSampleBuffer);
        CMediaSample sample(nullptr, buffer.data(), kSampleBuffer);
        read = DeserializeSample(bytes, length, &sample);
        if (read && sample.GetActualDataLength() > kSampleBuffer)
            return "a sample was filled beyond its buffer";
        REFERENCE_TIME start = 0;
        // Byte 2 holds the flags and is looked at only once the sample reader has taken the
        // payload.
        if (read && (bytes[2] & HasStartTime) != 0 && !PeekSampleStartTime(bytes, length, start))
            return "a sample read with a start time gave none to peek";
        break;
    }
    case EndOfStreamPacket:
    case EndFlushPacket: {
        std::uint16_t pin = 0;
        read = DeserializePinIndex(bytes, length, pin);
        break;
    }
    case NewSegmentPacket: {
        NewSegment segment;
        read = DeserializeNewSegment(bytes, length, segment);
        break;
    }
    default:
        read = false;
    }
    return {};
}

// The piece must be above zero or the loop would stand still. Ten bytes in pieces of 4 are
// appended as 4, 4 and 2.
std::string Assemble(const std::uint8_t* data, std::size_t size, std::size_t piece, std::vector<Seen>& seen)
{
    PacketAssembler assembler;
    PacketHeader header;
    std::vector<std::uint8_t> payload;
    for (std::size_t at = 0; at < size; at += piece) {
        assembler.Append(data + at, std::min(piece, size - at));
        // One piece may complete several packets or none, so the assembler is emptied before the
        // next piece goes in.
        while (assembler.Next(header, payload) == PacketAssembler::Packet) {
            // The length in the header counts the header itself as well as the payload.
            if (payload.size() + kHeaderSize != header.length)
                return "a payload differs from its frame's length";
            bool read = false;
            if (auto fault = ReadPayload(header, payload, read); !fault.empty())
                return fault;
            seen.push_back({header.type, payload.size(), read});
        }
    }
    return {};
}

} // namespace

std::string FuzzMediaPackets(const std::uint8_t* data, std::size_t size)
{
    std::vector<Seen> whole;
    if (auto fault = Assemble(data, size, std::max<std::size_t>(size, 1), whole); !fault.empty())
        return fault;
    for (std::size_t piece = 1; piece < size; ++piece) {
        std::vector<Seen> pieces;
        if (auto fault = Assemble(data, size, piece, pieces); !fault.empty())
            return fault;
        if (pieces != whole)
            return "pieces of " + std::to_string(piece) + " bytes gave other packets than the whole";
    }
    return {};
}
