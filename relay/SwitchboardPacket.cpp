/*
 * Keeps a relay packet's fields in memory and turns them into wire bytes and back. Parsing clears
 * the packet, lets ParseFields check and read the type and headers, then either copies the body or
 * points into the caller's block. While m_frame is set it stands for the whole packet:
 * GetSerializedSize and both Serialize overloads use it instead of the fields, so a change to the
 * fields must drop it through Changed(). m_body and m_frame point into the block held by m_bytes
 * and last only as long as it does. Headers stay sorted by name, which AddHeader's binary search
 * needs.
 */
#include "relay/SwitchboardPacket.h"

#include "relay/GatherQueue.h"
#include "relay/MemSinkWriter.h"
#include "relay/MemSourceReader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <new>
#include <string>

namespace {

// Bodies sharing a block more than this many times their size get one of
// their own when kept.
constexpr std::size_t kCompactFactor = 4;
// A sequenced data packet's headers (source, destination, type, sequence id
// and number) and one more.
constexpr std::size_t kUsualHeaderCount = 6;

std::uint8_t* PutU32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
    return at + 4;
}

// Writes the length and then the bytes, with no terminator: "ab" becomes 00 00 00 02 61 62 and the
// answer is `at` + 6. The caller must have made room for text.size() + 4 bytes.
std::uint8_t* PutText(std::uint8_t* at, const std::string& text)
{
    at = PutU32(at, static_cast<std::uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), at);
    return at + text.size();
}

} // namespace

// Relaxed is enough: a caller can only add to a count it already holds a share of, so nothing has
// to be ordered by it.
long SwitchboardPacket::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The acquire-release order makes every other holder's use of the packet happen before the delete.
// The count is kept in a local because the object may be gone by the return. A packet on the stack
// must never be released to 0.
long SwitchboardPacket::Release()
{
    const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// The reference count is left alone, since it belongs to the object and not to its value. m_frame
// is copied along with m_bytes, so an unchanged copy is also written out as the received bytes.
SwitchboardPacket& SwitchboardPacket::operator=(const SwitchboardPacket& other)
{
    if (this != &other) {
        // The bytes of a block never change, so sharing them is copying them.
        m_headers = other.m_headers;
        m_bytes = other.m_bytes;
        m_body = other.m_body;
        m_bodyLength = other.m_bodyLength;
        m_frame = other.m_frame;
        m_frameLength = other.m_frameLength;
        m_type = other.m_type;
    }
    return *this;
}

void SwitchboardPacket::SetBody(const void* bytes, std::uint32_t length)
{
    Changed();
    if (bytes && length) {
        // The copy is made before the assignment lets go of the old block, so `bytes` may point
        // into the present body, as it does when CompactBody calls.
        m_bytes = ByteBlock::Copy(bytes, length);
        m_body = m_bytes->Data();
        m_bodyLength = length;
    } else {
        m_bytes = nullptr;
        m_body = nullptr;
        m_bodyLength = 0;
    }
}

void SwitchboardPacket::CompactBody()
{
    // A 1000-byte body in an 1100-byte frame sets the limit at 4 * 2100 = 8400 bytes: a 64 KiB
    // block is given up, an 8 KiB one is kept. Compacting also drops the frame, so the packet is
    // then written from its fields.
    if (!m_bytes || m_bytes->Capacity() <= kCompactFactor * (std::size_t{m_bodyLength} + m_frameLength))
        return;
    SetBody(m_body, m_bodyLength);
}

void SwitchboardPacket::SetType(SwitchboardPacketType type)
{
    // Setting the type it already has keeps the received frame usable.
    if (type != m_type)
        Changed();
    m_type = type;
}

bool SwitchboardPacket::GetType(SwitchboardPacketType& type) const
{
    if (m_type == SwitchboardPacketType::NONE)
        return false;
    type = m_type;
    return true;
}

SwitchboardPacket::HeaderList::const_iterator SwitchboardPacket::Find(const std::string& name) const
{
    // A packet holds a handful of headers: a scan beats a search.
    return std::find_if(m_headers.begin(), m_headers.end(), [&](const Header& h) { return h.name == name; });
}

void SwitchboardPacket::AddHeader(const std::string& name, const std::string& value)
{
    Changed();
    // One allocation for the headers a packet usually has, not one per header.
    if (m_headers.capacity() == 0)
        m_headers.reserve(kUsualHeaderCount);
    // The search ends behind any equal names, which keeps them in the order added. Header{name,
    // value} copies both texts before the vector moves anything, so they may come from this
    // packet's own headers.
    const auto after = std::upper_bound(m_headers.begin(), m_headers.end(), name,
                                        [](const std::string& n, const Header& h) { return n < h.name; });
    m_headers.insert(after, Header{name, value});
}

void SwitchboardPacket::AddIntHeader(const std::string& name, int value)
{
    AddHeader(name, std::to_string(value));
}

bool SwitchboardPacket::GetHeader(const std::string& name, std::string& value) const
{
    const auto found = Find(name);
    if (found == m_headers.end())
        return false;
    value = found->value;
    return true;
}

bool SwitchboardPacket::GetIntHeader(const std::string& name, int& value) const
{
    const auto found = Find(name);
    if (found == m_headers.end())
        return false;
    value = ParseClampedInt(found->value);
    return true;
}

std::string SwitchboardPacket::HeaderOrEmpty(const std::string& name) const
{
    return std::string(HeaderView(name));
}

// An absent header and one with an empty value look alike here; HasHeader or GetHeader tells them
// apart.
std::string_view SwitchboardPacket::HeaderView(const std::string& name) const
{
    const auto found = Find(name);
    return found == m_headers.end() ? std::string_view() : std::string_view(found->value);
}

std::vector<std::string> SwitchboardPacket::GetHeaders(const std::string& name) const
{
    std::vector<std::string> values;
    for (const Header& header : m_headers) {
        if (header.name == name)
            values.push_back(header.value);
    }
    return values;
}

std::size_t SwitchboardPacket::CountHeaders(const std::string& name) const
{
    return static_cast<std::size_t>(
        std::count_if(m_headers.begin(), m_headers.end(), [&](const Header& h) { return h.name == name; }));
}

void SwitchboardPacket::RemoveHeaders(const std::string& name)
{
    // remove_if keeps the order of what stays, so the list is still sorted. When nothing matches,
    // the frame is left in place.
    const auto removed =
        std::remove_if(m_headers.begin(), m_headers.end(), [&](const Header& h) { return h.name == name; });
    if (removed != m_headers.end()) {
        Changed();
        m_headers.erase(removed, m_headers.end());
    }
}

std::uint32_t SwitchboardPacket::GetSerializedSize() const
{
    if (m_frame)
        return m_frameLength;
    // One header "ab" = "c" and a 5-byte body make 16 + 5 + (12 + 2 + 1) = 36.
    std::uint64_t size = kHeaderBytes + m_bodyLength;
    for (const Header& header : m_headers)
        size += kRecordOverhead + header.name.size() + header.value.size();
    return size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size);
}

// Mirrors the checks in ParseFields, so a limit changed in one must change in the other. With name
// and value both at 1024 a record is 2060 bytes, so those two limits are reached before the
// record's own.
bool SwitchboardPacket::FitsReceiverLimits() const
{
    if (m_headers.size() > kMaxHeaderCount || GetSerializedSize() > kMaxTotalLength)
        return false;
    for (const Header& header : m_headers) {
        if (header.name.size() > kMaxNameLength || header.value.size() > kMaxValueLength ||
            kRecordOverhead + header.name.size() + header.value.size() > kMaxRecordLength)
            return false;
    }
    return true;
}

bool SwitchboardPacket::Serialize(MemSinkWriter& writer) const
{
    if (m_type == SwitchboardPacketType::NONE)
        return false;
    if (m_frame) {
        writer.Append(m_frame, m_frameLength);
        return true;
    }
    // The fields must go out in the order ParseFields reads them; the other Serialize writes the
    // same layout.
    writer.AppendU32(kMagic);
    writer.AppendU32(GetSerializedSize());
    writer.AppendU32(static_cast<std::uint32_t>(m_type));
    writer.AppendU32(static_cast<std::uint32_t>(m_headers.size()));
    for (const Header& header : m_headers) {
        writer.AppendU32(static_cast<std::uint32_t>(kRecordOverhead + header.name.size() + header.value.size()));
        writer.AppendU32(static_cast<std::uint32_t>(header.name.size()));
        writer.Append(header.name.data(), header.name.size());
        writer.AppendU32(static_cast<std::uint32_t>(header.value.size()));
        writer.Append(header.value.data(), header.value.size());
    }
    if (m_bodyLength)
        writer.Append(m_body, m_bodyLength);
    return true;
}

bool SwitchboardPacket::Serialize(GatherQueue& output) const
{
    if (m_type == SwitchboardPacketType::NONE)
        return false;
    if (m_frame) {
        output.AppendShared(m_bytes, m_frame, m_frameLength);
        return true;
    }
    const std::uint32_t total = GetSerializedSize();
    // Reserves exactly the head: 36 - 5 = 31 bytes in the example of a 36-byte packet with a
    // 5-byte body. The writes below must add up to what GetSerializedSize counts, or they would
    // miss the end of this room.
    std::uint8_t* at = output.Extend(total - m_bodyLength);
    at = PutU32(at, kMagic);
    at = PutU32(at, total);
    at = PutU32(at, static_cast<std::uint32_t>(m_type));
    at = PutU32(at, static_cast<std::uint32_t>(m_headers.size()));
    for (const Header& header : m_headers) {
        at = PutU32(at, static_cast<std::uint32_t>(kRecordOverhead + header.name.size() + header.value.size()));
        at = PutText(at, header.name);
        at = PutText(at, header.value);
    }
    if (m_bodyLength)
        output.AppendShared(m_bytes, m_body, m_bodyLength);
    return true;
}

void SwitchboardPacket::Clear()
{
    // Clearing keeps the vector's capacity, which matters because the arena behind it does not
    // take back memory until the packet is destroyed.
    m_headers.clear();
    m_bytes = nullptr;
    m_body = nullptr;
    m_frame = nullptr;
    m_bodyLength = 0;
    m_frameLength = 0;
    m_type = SwitchboardPacketType::NONE;
}

bool SwitchboardPacket::Parse(MemSourceReader& reader)
{
    Clear();
    std::uint32_t bodyLength = 0;
    try {
        if (!ParseFields(reader, bodyLength))
            return false;
        // The length has by now been held against the total limit and the bytes left, so a false
        // length cannot cause a large allocation. The body's pointer and length are set only after
        // the read. No frame is kept, so Serialize will build the bytes from the fields.
        if (bodyLength) {
            m_bytes = ByteBlock::Make(bodyLength);
            reader.ReadBytes(m_bytes->Data(), bodyLength);
            m_body = m_bytes->Data();
            m_bodyLength = bodyLength;
        }
        return true;
    } catch (const MemSourceReaderException&) {
        return false;
    }
}

// The caller must make sure that offset + length lies within the block; it is not checked here. On
// failure the packet takes no reference to the block.
bool SwitchboardPacket::Parse(const RefPtr<ByteBlock>& block, std::size_t offset, std::uint32_t length)
{
    Clear();
    const std::uint8_t* frame = block->Data() + offset;
    MemSourceReader reader(frame, length);
    std::uint32_t bodyLength = 0;
    try {
        if (!ParseFields(reader, bodyLength))
            return false;
    } catch (const MemSourceReaderException&) {
        return false;
    }
    m_bytes = block;
    m_body = frame + reader.GetPosition();
    m_bodyLength = bodyLength;
    m_frame = frame;
    // The reader stands where the body begins, so this sum equals the declared total: 31 + 5 = 36.
    // Bytes beyond the total are not part of the frame.
    m_frameLength = static_cast<std::uint32_t>(reader.GetPosition() + bodyLength);
    return true;
}

// Each length is checked before it is used to reserve or read. A false return or an exception can
// leave the type and some headers filled in, while the body length is set only on success.
bool SwitchboardPacket::ParseFields(MemSourceReader& reader, std::uint32_t& bodyLength)
{
    if (reader.ReadU32() != kMagic)
        return false;
    const std::uint32_t total = reader.ReadU32();
    if (total > kMaxTotalLength)
        return false;
    m_type = static_cast<SwitchboardPacketType>(reader.ReadU32());
    const std::uint32_t count = reader.ReadU32();
    if (count > kMaxHeaderCount)
        return false;
    m_headers.reserve(count);
    std::uint64_t used = kHeaderBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t record = reader.ReadU32();
        if (record > kMaxRecordLength)
            return false;
        Header& header = m_headers.emplace_back();
        const std::uint32_t nameLength = reader.ReadU32();
        if (nameLength > kMaxNameLength)
            return false;
        reader.ReadString(nameLength, header.name);
        const std::uint32_t valueLength = reader.ReadU32();
        if (valueLength > kMaxValueLength)
            return false;
        reader.ReadString(valueLength, header.value);
        // A record that lies about its length would shift every later field
        // of a reader that trusts it; refuse it.
        if (record != kRecordOverhead + nameLength + valueLength)
            return false;
        // Senders write the headers sorted; anything else is put in order
        // here, after the equal names read before it.
        if (m_headers.size() > 1 && header.name < m_headers[m_headers.size() - 2].name) {
            const auto last = std::prev(m_headers.end());
            // Only the last header can be out of place, as those before it were sorted in earlier
            // rounds. With a, c read and b arriving, the rotate gives a, b, c. `header` then
            // refers to another element and must not be used again.
            const auto at = std::upper_bound(m_headers.begin(), last, header.name,
                                             [](const std::string& n, const Header& h) { return n < h.name; });
            std::rotate(at, last, m_headers.end());
        }
        // The record length has been proven against its contents, so `used` matches the reader's
        // distance from the frame's start.
        used += record;
    }
    // This also refuses a total below 16, since `used` starts there, and it keeps the subtraction
    // below from wrapping.
    if (used > total)
        return false;
    const std::uint64_t rest = total - used;
    if (rest > reader.GetRemaining())
        return false;
    bodyLength = static_cast<std::uint32_t>(rest);
    return true;
}

bool CreateSwitchboardPacket(SwitchboardPacket** out)
{
    *out = new (std::nothrow) SwitchboardPacket();
    return true;
}

SwitchboardPacketPtr NewSwitchboardPacket()
{
    // Plain new throws when memory runs out, where CreateSwitchboardPacket puts null in *out.
    return SwitchboardPacketPtr::Adopt(new SwitchboardPacket());
}

// Text after the digits is ignored: " 12ab" gives 12, and "-" or "ab" gives 0.
int ParseClampedInt(std::string_view text)
{
    std::size_t i = 0;
    // isspace and isdigit need a value in the unsigned char range; a negative char would be
    // undefined behaviour.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the next multiplication far from overflowing. The limit is one above
        // INT_MAX so that "-2147483648" is read in full; without the sign, the same digits are
        // clamped to 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
