#pragma once

#include "platform/dshow/Interfaces.h"

#include <cstddef>

// What the program knows of the maker's video codec filters: their class
// ids and the encoder's settings interface, which takes the encoder's
// 1744-byte settings record.
namespace platform {

// The decoder's class id is the media-subtype form of the code 'zepa'.
inline constexpr CLSID CLSID_ZepaDecoder = FourCCGuid(MakeFourCC('z', 'e', 'p', 'a'));
inline constexpr CLSID CLSID_ZepaEncoder = {0x3C9FDCE9, 0xC930, 0x46D4, {0xA4, 0x7F, 0x17, 0xD6, 0x8A, 0x0E, 0x26, 0xC2}};
inline constexpr IID IID_IZepaEncoderSettings = {0x5CDB9520, 0xE16C, 0x4E8A, {0xA2, 0xA2, 0x53, 0x97, 0x7A, 0x3B, 0xC0, 0xD7}};

inline constexpr std::size_t kZepaSettingsSize = 1744;

// Methods in their slot order after IUnknown; SetSettings is slot 5.
class IZepaEncoderSettings : public IUnknown {
public:
    virtual HRESULT GetSettingsSize(ULONG* size) = 0;
    virtual HRESULT GetSettings(BYTE* record) = 0;
    virtual HRESULT SetSettings(const BYTE* record) = 0;

protected:
    ~IZepaEncoderSettings() = default;
};

} // namespace platform
