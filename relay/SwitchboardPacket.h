#pragma once

#include "core/live/RefCounted.h"
#include "relay/ByteBlock.h"
#include "relay/SwitchboardTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

class GatherQueue;
class MemSinkWriter;
class MemSourceReader;

// One relay packet: a type code, named text headers and an optional body.
// A value that may live on the stack; shared packets are made by
// CreateSwitchboardPacket with a count of 1, filled by one thread before
// they are shared and read-only afterwards.
//
// Wire form, all integers big-endian u32: magic, total length (these 16
// bytes included), type, header count, then per header (record length =
// 12 + name + value, name length, name, value length, value), then the body.
//
// The body is a slice of a shared ByteBlock, so copies of a packet and
// packets framed from a connection's read share their bytes. A packet read
// from the wire also keeps its frame as received, and is written out as
// those very bytes until something about it changes.
class SwitchboardPacket : public IRefCounted {
public:
    static constexpr std::uint32_t kMagic = 0x15AC9DA8;
    static constexpr std::uint32_t kHeaderBytes = 16;
    static constexpr std::uint32_t kRecordOverhead = 12;
    // What a receiver accepts; larger packets are refused on both sides.
    static constexpr std::uint32_t kMaxTotalLength = 0x100000;
    static constexpr std::uint32_t kMaxHeaderCount = 256;
    static constexpr std::uint32_t kMaxRecordLength = 8192;
    static constexpr std::uint32_t kMaxNameLength = 1024;
    static constexpr std::uint32_t kMaxValueLength = 1024;

    struct Header {
        std::string name;
        std::string value;
    };

    SwitchboardPacket() = default;
    SwitchboardPacket(const SwitchboardPacket& other) = delete;

    // The interlocked count of a shared packet; the release to 0 deletes it.
    long AddRef() override;
    long Release() override;
    // Copies the other's type and headers and shares its body; no effect on itself.
    SwitchboardPacket& operator=(const SwitchboardPacket& other);

    // A copy of the bytes; null or length 0 leaves no body.
    void SetBody(const void* bytes, std::uint32_t length);
    const std::uint8_t* GetBody() const { return m_bodyLength ? m_body : nullptr; }
    std::uint32_t GetBodyLength() const { return m_bodyLength; }
    // Gives the body a block of its own when it shares a much larger one (a
    // connection's read), so that keeping this packet keeps no more.
    void CompactBody();

    void SetType(SwitchboardPacketType type);
    // False (out untouched) for NONE.
    bool GetType(SwitchboardPacketType& type) const;
    bool IsType(SwitchboardPacketType type) const { return m_type == type; }
    SwitchboardPacketType Type() const { return m_type; }

    // Always adds, after any header of the same name.
    void AddHeader(const std::string& name, const std::string& value);
    // The value as "%d" text.
    void AddIntHeader(const std::string& name, int value);
    // The first-added value of the name; false (out untouched) when absent.
    bool GetHeader(const std::string& name, std::string& value) const;
    // The same header as a number: a leading sign and digits, 0 for none,
    // clamped to the int range; false when the header is absent.
    bool GetIntHeader(const std::string& name, int& value) const;
    // The value, or empty text when absent.
    std::string HeaderOrEmpty(const std::string& name) const;
    // The same without a copy; valid until the packet's headers change.
    std::string_view HeaderView(const std::string& name) const;
    // Every value of the name, in order.
    std::vector<std::string> GetHeaders(const std::string& name) const;
    bool HasHeader(const std::string& name) const { return Find(name) != m_headers.end(); }
    std::size_t CountHeaders(const std::string& name) const;
    std::size_t GetHeaderCount() const { return m_headers.size(); }
    void RemoveHeaders(const std::string& name);

    // Bytes on the wire (saturated at the u32 maximum).
    std::uint32_t GetSerializedSize() const;
    // True when a receiver would accept the packet: its parse limits on the
    // size, the header count and every header record.
    bool FitsReceiverLimits() const;

    // False, writing nothing, for type NONE.
    bool Serialize(MemSinkWriter& writer) const;
    // The same onto a connection's output: the received frame as it came,
    // else the head written there and the body shared.
    bool Serialize(GatherQueue& output) const;
    // Empties the packet, then reads one whole packet, copying its body;
    // false when the bytes break the wire form or its limits (the packet then
    // holds whatever was read so far).
    bool Parse(MemSourceReader& reader);
    // The same over `length` bytes at `offset` in a shared block, which the
    // packet then refers to for its body and frame.
    bool Parse(const RefPtr<ByteBlock>& block, std::size_t offset, std::uint32_t length);

private:
    using HeaderList = std::pmr::vector<Header>;
    // The headers a packet usually has fit in the packet itself, so that
    // making one is one allocation (a burst of packets made on one thread
    // and let go on another otherwise keeps both at the allocator's lock).
    static constexpr std::size_t kInlineHeaders = 8;

    HeaderList::const_iterator Find(const std::string& name) const;
    void Clear();
    // The header fields; the body's length, from the total, on success.
    bool ParseFields(MemSourceReader& reader, std::uint32_t& bodyLength);
    void Changed() { m_frame = nullptr; }

    alignas(Header) std::byte m_headerRoom[kInlineHeaders * sizeof(Header)];
    std::pmr::monotonic_buffer_resource m_headerArena{m_headerRoom, sizeof m_headerRoom};
    // Sorted by name as unsigned bytes; equal names in the order added.
    HeaderList m_headers{&m_headerArena};
    RefPtr<ByteBlock> m_bytes;
    const std::uint8_t* m_body = nullptr;
    const std::uint8_t* m_frame = nullptr;
    std::uint32_t m_bodyLength = 0;
    std::uint32_t m_frameLength = 0;
    SwitchboardPacketType m_type = SwitchboardPacketType::NONE;
    std::atomic<long> m_refCount{1};
};

using SwitchboardPacketPtr = RefPtr<SwitchboardPacket>;

// A new empty packet with a count of 1 into *out; always true (*out is null
// only when memory ran out).
bool CreateSwitchboardPacket(SwitchboardPacket** out);
// The same, held by the answer.
SwitchboardPacketPtr NewSwitchboardPacket();

// atoi of the text, clamped to the int range instead of overflowing.
int ParseClampedInt(std::string_view text);
