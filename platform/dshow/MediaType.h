#pragma once

#include "platform/dshow/DShowTypes.h"

#include <cstddef>

// Media types: the free functions over AM_MEDIA_TYPE records (their format
// blocks live in the task allocator) and CMediaType, a record that owns its
// format block. Format blocks are read only through the accessors below,
// which check cbFormat before they look inside.
namespace platform {

// Frees the format block (and releases pUnk) and clears those fields.
void FreeMediaType(AM_MEDIA_TYPE& type);
// FreeMediaType, then frees the record itself (a task-allocator block).
void DeleteMediaType(AM_MEDIA_TYPE* type);
// A deep copy into `target`, which must hold no format block; E_OUTOFMEMORY
// when the format block cannot be allocated (target then has none).
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A new task-allocator record with a deep copy; null when memory is short.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

// The bitmap header of a FORMAT_VideoInfo or FORMAT_VideoInfo2 block, and
// its average frame time; false for another format or a block too short.
bool GetVideoHeader(const AM_MEDIA_TYPE& type, BITMAPINFOHEADER* header, REFERENCE_TIME* avgTimePerFrame = nullptr);
// The WAVEFORMATEX of a FORMAT_WaveFormatEx block; false for another format
// or a block too short.
bool GetWaveFormat(const AM_MEDIA_TYPE& type, WAVEFORMATEX* format);
// The bytes after the fixed header of a video or wave block (codec set-up
// data), and their count; zero for none.
std::size_t GetFormatExtra(const AM_MEDIA_TYPE& type, const BYTE** extra);

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID& major);
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);
    ~CMediaType();

    bool operator==(const CMediaType& other) const;
    bool operator!=(const CMediaType& other) const { return !(*this == other); }

    bool IsValid() const { return !(majortype == GUID_NULL); }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    void SetType(const GUID& type) { majortype = type; }
    void SetSubtype(const GUID& type) { subtype = type; }
    void SetFormatType(const GUID& type) { formattype = type; }
    void SetSampleSize(std::uint32_t size);
    void SetVariableSize() { bFixedSizeSamples = 0; }
    void SetTemporalCompression(bool compressed) { bTemporalCompression = compressed ? 1 : 0; }
    BYTE* Format() const { return pbFormat; }
    // Replaces the format block by a copy of `length` bytes; false when
    // memory is short (the type then has no format block).
    bool SetFormat(const void* format, std::uint32_t length);
    // A zeroed block of `length` bytes, or null when memory is short.
    BYTE* AllocFormatBuffer(std::uint32_t length);
    void ResetFormatBuffer();
    // Whether `partial` (whose GUID_NULL fields match anything) matches.
    bool MatchesPartial(const CMediaType& partial) const;
};

} // namespace platform
