/*
 * Copies, compares and frees media type records, whose format block is a separate task-allocator
 * block and whose pUnk is a counted reference. CopyMediaType and FreeMediaType carry the ownership
 * rules, and CMediaType's constructors, assignments and destructor are built on them. The format
 * readers match formattype and cbFormat before they touch the block. The block's pointer and
 * length change together, so an empty type has a null pbFormat and a cbFormat of 0.
 */
#include "platform/dshow/MediaType.h"

#include "platform/com/TaskMemory.h"

#include <cstring>

namespace platform {

void FreeMediaType(AM_MEDIA_TYPE& type)
{
    if (type.pbFormat)
        CoTaskMemFree(type.pbFormat);
    // Clearing the fields lets the record be freed again or reused; CMediaType's destructor relies
    // on this after an earlier free.
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source)
{
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    // The assignment above also copied the source's block pointer. It is dropped before
    // allocating, so a failed allocation cannot leave two records owning one block.
    target->pbFormat = nullptr;
    target->cbFormat = 0;
    if (source->cbFormat && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat)
            return E_OUTOFMEMORY;
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
        target->cbFormat = source->cbFormat;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source)
{
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type)
        return nullptr;
    // A failed copy owns no format block and has taken no reference on pUnk, so only the record's
    // own memory is freed; DeleteMediaType would release a reference that belongs to the source.
    if (FAILED(CopyMediaType(type, source))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

bool GetVideoHeader(const AM_MEDIA_TYPE& type, BITMAPINFOHEADER* header, REFERENCE_TIME* avgTimePerFrame)
{
    if (!type.pbFormat)
        return false;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        VIDEOINFOHEADER info;
        // The header is copied out because a byte block promises no alignment for the structure.
        // Either output may be null, which makes the call a plain check of the format.
        std::memcpy(&info, type.pbFormat, sizeof info);
        if (header)
            *header = info.bmiHeader;
        if (avgTimePerFrame)
            *avgTimePerFrame = info.AvgTimePerFrame;
        return true;
    }
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        VIDEOINFOHEADER2 info;
        std::memcpy(&info, type.pbFormat, sizeof info);
        if (header)
            *header = info.bmiHeader;
        if (avgTimePerFrame)
            *avgTimePerFrame = info.AvgTimePerFrame;
        return true;
    }
    return false;
}

bool GetWaveFormat(const AM_MEDIA_TYPE& type, WAVEFORMATEX* format)
{
    if (!type.pbFormat || !(type.formattype == FORMAT_WaveFormatEx) || type.cbFormat < sizeof(WAVEFORMATEX))
        return false;
    if (format)
        std::memcpy(format, type.pbFormat, sizeof *format);
    return true;
}

std::size_t GetFormatExtra(const AM_MEDIA_TYPE& type, const BYTE** extra)
{
    std::size_t fixed = 0;
    if (type.formattype == FORMAT_VideoInfo)
        fixed = sizeof(VIDEOINFOHEADER);
    else if (type.formattype == FORMAT_VideoInfo2)
        fixed = sizeof(VIDEOINFOHEADER2);
    else if (type.formattype == FORMAT_WaveFormatEx)
        fixed = sizeof(WAVEFORMATEX);
    *extra = nullptr;
    if (!fixed || !type.pbFormat || type.cbFormat <= fixed)
        return 0;
    // The wave header states its own extra size, and the smaller of the two counts wins. With 22
    // bytes after the header, a cbSize of 10 gives 10, while a cbSize of 50 still gives 22.
    std::size_t length = type.cbFormat - fixed;
    if (type.formattype == FORMAT_WaveFormatEx) {
        WAVEFORMATEX wave;
        std::memcpy(&wave, type.pbFormat, sizeof wave);
        if (wave.cbSize < length)
            length = wave.cbSize;
    }
    *extra = type.pbFormat + fixed;
    return length;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{}
{
    bFixedSizeSamples = 1;
    lSampleSize = 1;
}

CMediaType::CMediaType(const GUID& major) : CMediaType()
{
    majortype = major;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE{}
{
    // On failure the record is blanked rather than freed, since its pUnk was copied without a
    // reference.
    if (FAILED(CopyMediaType(this, &other)))
        *static_cast<AM_MEDIA_TYPE*>(this) = AM_MEDIA_TYPE{};
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other)
{
    // Assigning a record to itself would free the format block before it could be copied.
    if (&other != this) {
        FreeMediaType(*this);
        if (FAILED(CopyMediaType(this, &other)))
            *static_cast<AM_MEDIA_TYPE*>(this) = AM_MEDIA_TYPE{};
    }
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other)
{
    return *this = static_cast<const AM_MEDIA_TYPE&>(other);
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

bool CMediaType::operator==(const CMediaType& other) const
{
    // The lengths are compared before the bytes, so memcmp reads the same count from both blocks
    // and is skipped for empty ones. Sample size, the flags and pUnk take no part in equality.
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype
        && cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(std::uint32_t size)
{
    // Size 0 means variable-sized samples; lSampleSize then keeps its old value.
    if (size == 0) {
        bFixedSizeSamples = 0;
    } else {
        bFixedSizeSamples = 1;
        lSampleSize = size;
    }
}

bool CMediaType::SetFormat(const void* format, std::uint32_t length)
{
    // The old block is freed here, before the copy, so `format` must not point into this type's
    // own block. A length of 0 only clears the block and succeeds.
    BYTE* block = AllocFormatBuffer(length);
    if (length && !block)
        return false;
    if (length)
        std::memcpy(block, format, length);
    return true;
}

BYTE* CMediaType::AllocFormatBuffer(std::uint32_t length)
{
    ResetFormatBuffer();
    if (!length)
        return nullptr;
    pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!pbFormat)
        return nullptr;
    std::memset(pbFormat, 0, length);
    // The length is set only once the block exists, so a failed allocation leaves the type empty.
    cbFormat = length;
    return pbFormat;
}

void CMediaType::ResetFormatBuffer()
{
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

bool CMediaType::MatchesPartial(const CMediaType& partial) const
{
    if (!(partial.majortype == GUID_NULL) && !(partial.majortype == majortype))
        return false;
    if (!(partial.subtype == GUID_NULL) && !(partial.subtype == subtype))
        return false;
    // A partial type that names a format type must match the whole format block as well; with
    // GUID_NULL there, the block is not looked at.
    if (!(partial.formattype == GUID_NULL)) {
        if (!(partial.formattype == formattype) || partial.cbFormat != cbFormat)
            return false;
        if (cbFormat && std::memcmp(pbFormat, partial.pbFormat, cbFormat) != 0)
            return false;
    }
    return true;
}

bool IsFourCCGuid(const GUID& guid, DWORD* fourCC)
{
    // Only Data1 may differ from the base GUID, and it carries the code.
    const GUID base = FourCCGuid(0);
    if (guid.Data2 != base.Data2 || guid.Data3 != base.Data3 || std::memcmp(guid.Data4, base.Data4, 8) != 0)
        return false;
    if (fourCC)
        *fourCC = guid.Data1;
    return true;
}

} // namespace platform
