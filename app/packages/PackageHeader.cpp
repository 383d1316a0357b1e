/*
 * Works on a package header as one byte block: 440 fixed bytes, then 128 bytes for each placement,
 * then 36 for each prerequisite. Check tests a block's size and texts, and Build writes a new
 * block field by field. The small read and write helpers index without testing bounds, so they
 * need a block already known to be large enough. The offsets stand in Check, in Build and in the
 * class's accessors, so a layout change has to reach all three.
 */
#include "app/packages/PackageHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Low byte first: 0x34 followed by 0x12 reads as 0x1234.
std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies at most size - 1 bytes and writes no terminator, relying on the zero fill in Build: a
// 200-character name in a 128-byte field keeps 127 characters and the last byte stays 0.
void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size, const std::string& text)
{
    std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), size - 1));
}

// Of the 36 bytes, 0 to 32 hold the text and its zero, 33 is left at 0, and 34 and 35 hold the
// version.
void PutId(std::vector<std::uint8_t>& bytes, std::size_t at, const PackageId& id)
{
    PutText(bytes, at, 33, id.uuid);
    bytes[at + 34] = id.major;
    bytes[at + 35] = id.minor;
}

bool TerminatedWithin(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size)
{
    return std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size), 0) != bytes.begin() + static_cast<std::ptrdiff_t>(at + size);
}

bool IdValid(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return bytes[at + 32] == 0
        && std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 32),
                       [](std::uint8_t c) { return std::isxdigit(c) != 0; });
}

} // namespace

// Compares numbers, not text, so 1.10 ranks above 1.9.
int ComparePackageVersions(std::uint8_t majorA, std::uint8_t minorA, std::uint8_t majorB, std::uint8_t minorB)
{
    if (majorA != majorB)
        return majorA < majorB ? -1 : 1;
    if (minorA != minorB)
        return minorA < minorB ? -1 : 1;
    return 0;
}

bool IsPackageUuid(const std::string& text)
{
    return text.size() == 32
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool PackageHeader::Check(const std::vector<std::uint8_t>& bytes)
{
    // The two counts below may only be read once the fixed part is known to be there.
    if (bytes.size() < kFixedSize)
        return false;
    const std::size_t placements = ReadU16(bytes, 434);
    const std::size_t prerequisites = ReadU16(bytes, 436);
    // With 2 placements and 1 prerequisite the lists end at 440 + 256 + 36 = 732. A longer block
    // passes too.
    const std::size_t listsEnd = kFixedSize + placements * kPlacementSize + prerequisites * kPackageIdSize;
    if (bytes.size() < listsEnd || !IdValid(bytes, 0) || !TerminatedWithin(bytes, 40, kFriendlyNameSize)
        || !TerminatedWithin(bytes, 172, kDispatcherSize))
        return false;
    for (std::size_t i = 0; i < placements; ++i)
        if (!TerminatedWithin(bytes, kFixedSize + i * kPlacementSize, kPlacementSize))
            return false;
    for (std::size_t i = 0; i < prerequisites; ++i)
        if (!IdValid(bytes, kFixedSize + placements * kPlacementSize + i * kPackageIdSize))
            return false;
    return true;
}

PackageHeader PackageHeader::Build(const Fields& fields)
{
    // The counts are stored in 16 bits, so entries beyond 65535 are dropped here, which keeps each
    // stored count equal to the list that follows.
    const std::size_t placements = std::min<std::size_t>(fields.placements.size(), 0xFFFF);
    const std::size_t prerequisites = std::min<std::size_t>(fields.prerequisites.size(), 0xFFFF);
    std::vector<std::uint8_t> bytes(kFixedSize + placements * kPlacementSize + prerequisites * kPackageIdSize, 0);
    PutId(bytes, 0, fields.id);
    PutU32(bytes, 36, fields.packageType);
    PutText(bytes, 40, kFriendlyNameSize, fields.friendlyName);
    PutU32(bytes, 168, fields.payloadType);
    PutText(bytes, 172, kDispatcherSize, fields.dispatcher);
    bytes[432] = fields.scriptNeedsPayload;
    PutU16(bytes, 434, static_cast<std::uint16_t>(placements));
    PutU16(bytes, 436, static_cast<std::uint16_t>(prerequisites));
    PutU16(bytes, 438, fields.displayOrder);
    for (std::size_t i = 0; i < placements; ++i)
        PutText(bytes, kFixedSize + i * kPlacementSize, kPlacementSize, fields.placements[i]);
    for (std::size_t i = 0; i < prerequisites; ++i)
        PutId(bytes, kFixedSize + placements * kPlacementSize + i * kPackageIdSize, fields.prerequisites[i]);
    return PackageHeader(std::move(bytes));
}

std::uint16_t PackageHeader::U16(std::size_t at) const
{
    return ReadU16(m_bytes, at);
}

std::uint32_t PackageHeader::U32(std::size_t at) const
{
    // Each byte is widened before the shift: as a signed int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return static_cast<std::uint32_t>(m_bytes[at]) | static_cast<std::uint32_t>(m_bytes[at + 1]) << 8
        | static_cast<std::uint32_t>(m_bytes[at + 2]) << 16 | static_cast<std::uint32_t>(m_bytes[at + 3]) << 24;
}

// Ends at the first zero or at the field's end, whichever comes first, so it does not run into the
// next field.
std::string PackageHeader::Text(std::size_t at, std::size_t size) const
{
    const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(at);
    return std::string(begin, std::find(begin, begin + static_cast<std::ptrdiff_t>(size), 0));
}

PackageId PackageHeader::IdAt(std::size_t at) const
{
    return PackageId{Text(at, 33), m_bytes[at + 34], m_bytes[at + 35]};
}
