#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A package's identity: a uuid text and a version.
struct PackageId {
    std::string uuid; // 32 hexadecimal characters
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};
inline constexpr std::size_t kPackageIdSize = 36;

// Versions compare major first, then minor: negative, 0 or positive.
int ComparePackageVersions(std::uint8_t majorA, std::uint8_t minorA, std::uint8_t majorB, std::uint8_t minorB);
// 32 hexadecimal characters.
bool IsPackageUuid(const std::string& text);

// The header block of a package file, held as the bytes the file carries
// (little-endian fields at fixed offsets) and read in place. Only a block
// that passed Check is ever read through the accessors.
class PackageHeader {
public:
    static constexpr std::size_t kFixedSize = 440;
    static constexpr std::size_t kPlacementSize = 128;
    static constexpr std::size_t kFriendlyNameSize = 128;
    static constexpr std::size_t kDispatcherSize = 260;

    PackageHeader() = default;
    explicit PackageHeader(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    // The block holds its fixed part, its placements and prerequisites; the
    // uuids are 32 hexadecimal characters and a zero; every text ends inside
    // its field.
    static bool Check(const std::vector<std::uint8_t>& bytes);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    bool Empty() const { return m_bytes.empty(); }

    PackageId Id() const { return IdAt(0); }
    std::uint32_t PackageType() const { return U32(36); }
    std::string FriendlyName() const { return Text(40, kFriendlyNameSize); }
    std::uint32_t PayloadType() const { return U32(168); }
    std::string Dispatcher() const { return Text(172, kDispatcherSize); }
    std::uint8_t ScriptNeedsPayload() const { return m_bytes[432]; }
    std::uint16_t PlacementCount() const { return U16(434); }
    std::uint16_t PrerequisiteCount() const { return U16(436); }
    std::uint16_t DisplayOrder() const { return U16(438); }
    std::string Placement(std::size_t index) const { return Text(kFixedSize + index * kPlacementSize, kPlacementSize); }
    PackageId Prerequisite(std::size_t index) const
    {
        return IdAt(kFixedSize + PlacementCount() * kPlacementSize + index * kPackageIdSize);
    }

    // A new block of the fixed part and the given lists; texts are cut to
    // fit their fields.
    struct Fields {
        PackageId id;
        std::uint32_t packageType = 0;
        std::string friendlyName;
        std::uint32_t payloadType = 0;
        std::string dispatcher;
        std::uint8_t scriptNeedsPayload = 0;
        std::uint16_t displayOrder = 0;
        std::vector<std::string> placements;
        std::vector<PackageId> prerequisites;
    };
    static PackageHeader Build(const Fields& fields);

private:
    std::uint16_t U16(std::size_t at) const;
    std::uint32_t U32(std::size_t at) const;
    std::string Text(std::size_t at, std::size_t size) const;
    PackageId IdAt(std::size_t at) const;

    std::vector<std::uint8_t> m_bytes;
};
