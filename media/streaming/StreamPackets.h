#pragma once

#include "platform/dshow/Interfaces.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The packets of a media stream between peers: an 8-byte frame (magic, type,
// whole length) around a payload, and the converters between samples, media
// types and stream events and those payloads. Every field is little-endian
// and unaligned; times are 100-ns counts. Writers answer false when they make
// nothing (the caller then sends no packet); readers answer false for a
// malformed payload and never read past `length`.
namespace media_packets {

inline constexpr std::uint16_t kMagic = 0x3C04;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kStreamHeaderSize = 38;
inline constexpr std::size_t kPinDescriptionFixedSize = 78;
inline constexpr std::size_t kNewSegmentSize = 26;

enum PacketType : std::uint16_t {
    StreamHeaderPacket = 0,
    PinDescriptionPacket = 1,
    SamplePacket = 2,
    EndOfStreamPacket = 3,
    EndFlushPacket = 4,
    NewSegmentPacket = 5,
};

enum SampleFlags : std::uint16_t {
    HasStartTime = 0x01,
    HasStopTime = 0x02,
    HasMediaTimes = 0x04,
    SyncPoint = 0x08,
    Discontinuity = 0x10,
    Preroll = 0x20,
};

struct PacketHeader {
    std::uint16_t magic = kMagic;
    std::uint16_t type = 0;
    std::uint32_t length = 0; // header included
};

struct StreamHeader {
    std::uint16_t pinCount = 0;
    std::uint32_t capabilities = 0;
    platform::REFERENCE_TIME duration = 0;
    platform::REFERENCE_TIME stopPosition = 0;
    platform::GUID timeFormat{};
};

struct NewSegment {
    std::uint16_t pin = 0;
    platform::REFERENCE_TIME start = 0;
    platform::REFERENCE_TIME stop = 0;
    double rate = 1.0;
};

// A pin's description. On reading, `type` is a task-allocator record the
// caller frees with DeleteMediaType; on writing it is only read.
struct PinDescription {
    std::uint16_t pin = 0;
    std::uint32_t bitrate = 0;
    platform::AM_MEDIA_TYPE* type = nullptr;
};

// The frame of a packet with `payloadLength` bytes after it.
void WritePacketHeader(std::uint16_t type, std::size_t payloadLength, std::uint8_t out[kHeaderSize]);
// Reads the 8 bytes; true when the magic is ours and the length covers the header.
bool ReadPacketHeader(const std::uint8_t* bytes, PacketHeader& header);

bool SerializeSample(platform::IMediaSample* sample, std::uint16_t pin, std::vector<std::uint8_t>& out);
// Fills an empty sample; false for a payload too short for what its flags
// announce or data larger than the sample's buffer.
bool DeserializeSample(const std::uint8_t* payload, std::size_t length, platform::IMediaSample* target);
// The pin index of a Sample payload.
bool PeekSamplePin(const std::uint8_t* payload, std::size_t length, std::uint16_t& pin);
bool PeekSampleStartTime(const std::uint8_t* payload, std::size_t length, platform::REFERENCE_TIME& start);

// False for a type with pUnk set, which cannot travel.
bool SerializePinDescription(const PinDescription& description, std::vector<std::uint8_t>& out);
// True only for exactly 78 + cbFormat bytes.
bool DeserializePinDescription(const std::uint8_t* payload, std::size_t length, PinDescription& description);

void SerializeStreamHeader(const StreamHeader& header, std::vector<std::uint8_t>& out);
// True only for exactly 38 bytes.
bool DeserializeStreamHeader(const std::uint8_t* payload, std::size_t length, StreamHeader& header);

void SerializePinIndex(std::uint16_t pin, std::vector<std::uint8_t>& out);
bool DeserializePinIndex(const std::uint8_t* payload, std::size_t length, std::uint16_t& pin);
void SerializeNewSegment(const NewSegment& segment, std::vector<std::uint8_t>& out);
bool DeserializeNewSegment(const std::uint8_t* payload, std::size_t length, NewSegment& segment);

} // namespace media_packets
