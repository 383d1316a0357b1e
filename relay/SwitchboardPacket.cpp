#include "relay/SwitchboardPacket.h"

#include "relay/MemSinkWriter.h"
#include "relay/MemSourceReader.h"

#include <cctype>
#include <climits>
#include <new>
#include <string>

long SwitchboardPacket::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

long SwitchboardPacket::Release()
{
    const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

SwitchboardPacket& SwitchboardPacket::operator=(const SwitchboardPacket& other)
{
    if (this != &other) {
        m_body = other.m_body;
        m_headers = other.m_headers;
        m_type = other.m_type;
    }
    return *this;
}

void SwitchboardPacket::SetBody(const void* bytes, std::uint32_t length)
{
    m_body.clear();
    if (bytes && length) {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        m_body.assign(begin, begin + length);
    }
}

bool SwitchboardPacket::GetType(SwitchboardPacketType& type) const
{
    if (m_type == SwitchboardPacketType::NONE)
        return false;
    type = m_type;
    return true;
}

void SwitchboardPacket::AddHeader(const std::string& name, const std::string& value)
{
    m_headers.emplace_hint(m_headers.upper_bound(name), name, value);
}

void SwitchboardPacket::AddIntHeader(const std::string& name, int value)
{
    AddHeader(name, std::to_string(value));
}

bool SwitchboardPacket::GetHeader(const std::string& name, std::string& value) const
{
    const auto found = m_headers.find(name);
    if (found == m_headers.end())
        return false;
    value = found->second;
    return true;
}

bool SwitchboardPacket::GetIntHeader(const std::string& name, int& value) const
{
    std::string text;
    if (!GetHeader(name, text))
        return false;
    value = ParseClampedInt(text);
    return true;
}

std::string SwitchboardPacket::HeaderOrEmpty(const std::string& name) const
{
    std::string value;
    GetHeader(name, value);
    return value;
}

std::vector<std::string> SwitchboardPacket::GetHeaders(const std::string& name) const
{
    std::vector<std::string> values;
    const auto range = m_headers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        values.push_back(it->second);
    return values;
}

std::uint32_t SwitchboardPacket::GetSerializedSize() const
{
    std::uint64_t size = kHeaderBytes + m_body.size();
    for (const auto& [name, value] : m_headers)
        size += kRecordOverhead + name.size() + value.size();
    return size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size);
}

bool SwitchboardPacket::FitsReceiverLimits() const
{
    if (m_headers.size() > kMaxHeaderCount || GetSerializedSize() > kMaxTotalLength)
        return false;
    for (const auto& [name, value] : m_headers) {
        if (name.size() > kMaxNameLength || value.size() > kMaxValueLength ||
            kRecordOverhead + name.size() + value.size() > kMaxRecordLength)
            return false;
    }
    return true;
}

bool SwitchboardPacket::Serialize(MemSinkWriter& writer) const
{
    if (m_type == SwitchboardPacketType::NONE)
        return false;
    writer.AppendU32(kMagic);
    writer.AppendU32(GetSerializedSize());
    writer.AppendU32(static_cast<std::uint32_t>(m_type));
    writer.AppendU32(static_cast<std::uint32_t>(m_headers.size()));
    for (const auto& [name, value] : m_headers) {
        writer.AppendU32(static_cast<std::uint32_t>(kRecordOverhead + name.size() + value.size()));
        writer.AppendU32(static_cast<std::uint32_t>(name.size()));
        writer.Append(name.data(), name.size());
        writer.AppendU32(static_cast<std::uint32_t>(value.size()));
        writer.Append(value.data(), value.size());
    }
    if (!m_body.empty())
        writer.Append(m_body.data(), m_body.size());
    return true;
}

bool SwitchboardPacket::Parse(MemSourceReader& reader)
{
    m_body.clear();
    m_headers.clear();
    try {
        return ParseFields(reader);
    } catch (const MemSourceReaderException&) {
        return false;
    }
}

bool SwitchboardPacket::ParseFields(MemSourceReader& reader)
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
    std::uint64_t used = kHeaderBytes;
    std::string name;
    std::string value;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t record = reader.ReadU32();
        if (record > kMaxRecordLength)
            return false;
        const std::uint32_t nameLength = reader.ReadU32();
        if (nameLength > kMaxNameLength)
            return false;
        reader.ReadString(nameLength, name);
        const std::uint32_t valueLength = reader.ReadU32();
        if (valueLength > kMaxValueLength)
            return false;
        reader.ReadString(valueLength, value);
        // A record that lies about its length would shift every later field
        // of a reader that trusts it; refuse it.
        if (record != kRecordOverhead + nameLength + valueLength)
            return false;
        AddHeader(name, value);
        used += record;
    }
    if (used > total)
        return false;
    const std::uint64_t bodyLength = total - used;
    if (bodyLength > reader.GetRemaining())
        return false;
    if (bodyLength) {
        m_body.resize(bodyLength);
        reader.ReadBytes(m_body.data(), bodyLength);
    }
    return true;
}

bool CreateSwitchboardPacket(SwitchboardPacket** out)
{
    *out = new (std::nothrow) SwitchboardPacket();
    return true;
}

SwitchboardPacketPtr NewSwitchboardPacket()
{
    return SwitchboardPacketPtr::Adopt(new SwitchboardPacket());
}

int ParseClampedInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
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
