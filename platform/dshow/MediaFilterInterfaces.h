#pragma once

#include "platform/dshow/Interfaces.h"

// What the program and the transcoder know of the media filters they create
// by class id: the MP3 encoder with its bitrate interface, the MP3 frame
// source with its cover-picture interface, the movie source, and the
// transcoder's MP3 file writer.
namespace platform {

inline constexpr CLSID CLSID_Mp3EncoderFilter = {0x59AD78D3, 0xFAC3, 0x4684, {0x85, 0x5C, 0x53, 0xA2, 0x28, 0x13, 0x09, 0xCE}};
inline constexpr CLSID CLSID_Mp3SourceFilter = {0xF18078D0, 0xFF14, 0x4905, {0xBA, 0x46, 0x74, 0xBA, 0x0F, 0xBA, 0x23, 0xA5}};
inline constexpr CLSID CLSID_QuickTimeSourceFilter = {0x8E54E55E, 0x9455, 0x43E4, {0xB0, 0xE0, 0xFD, 0xD7, 0xDC, 0xCC, 0xFE, 0x2E}};
inline constexpr CLSID CLSID_Mp3FileWriter = {0x9F181D98, 0xD300, 0x49D1, {0x8B, 0x88, 0x05, 0xA4, 0x96, 0x35, 0x96, 0xA7}};

inline constexpr IID IID_IMp3EncoderControl = {0x5A308D1C, 0xFA5A, 0x44A2, {0x96, 0xB2, 0x16, 0x82, 0x40, 0xFA, 0x48, 0xD6}};
inline constexpr IID IID_IEmbeddedPicture = {0xA503D8C1, 0xAFA5, 0x442A, {0x69, 0x2B, 0x61, 0x28, 0x04, 0xAF, 0x84, 0x6D}};

// The MP3 encoder's output bitrate in bits per second; it takes effect the
// next time the encoder opens (the next run of the graph).
class IMp3EncoderControl : public IUnknown {
public:
    virtual HRESULT SetBitrate(LONG bitsPerSecond) = 0;

protected:
    ~IMp3EncoderControl() = default;
};

// The first attached picture of a loaded MP3 file's ID3v2 tag. GetPicture
// copies the picture whose size the last GetPictureSize answered.
class IEmbeddedPicture : public IUnknown {
public:
    virtual HRESULT GetPictureSize(LONG* size) = 0;
    virtual HRESULT GetPicture(BYTE* buffer) = 0;

protected:
    ~IEmbeddedPicture() = default;
};

} // namespace platform
