/*
 * Implements a media sample that is reused rather than destroyed: when the last reference goes,
 * its properties are wiped and it returns to its allocator. The buffer's address and size stay
 * fixed from construction, while times, flags, data length and an optional media type describe the
 * current contents. Flags record which times are set, so the getters can tell an unset time from
 * zero.
 */
#include "platform/dshow/MediaSample.h"

#include "platform/dshow/MediaType.h"
#include "platform/dshow/MemAllocator.h"

namespace platform {

CMediaSample::CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG size)
    : m_allocator(allocator), m_buffer(buffer), m_size(size)
{
}

// Only the media type is freed here; the buffer is not this object's to release.
CMediaSample::~CMediaSample()
{
    DeleteMediaType(m_type);
}

HRESULT CMediaSample::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMediaSample) {
        *object = static_cast<IMediaSample*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef()
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The reset comes before the hand-back, because the allocator may give the sample out again at
// once. The return value is a local for the same reason: no member is read afterwards.
ULONG CMediaSample::Release()
{
    const ULONG left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        ResetProperties();
        m_allocator->ReleaseBuffer(this);
    }
    return left;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = m_buffer;
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    if (!m_hasStart)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    if (!start || !end)
        return E_POINTER;
    *start = m_start;
    // Without a stop time the end is the start plus one unit, so 500 gives 501, and the success
    // code tells the caller it is made up.
    if (!m_hasStop) {
        *end = m_start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *end = m_stop;
    return S_OK;
}

// A stop time counts only with a start; a null start clears both.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    m_hasStart = start != nullptr;
    m_hasStop = start != nullptr && end != nullptr;
    m_start = start ? *start : 0;
    m_stop = m_hasStop ? *end : 0;
    return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL sync)
{
    m_sync = sync != 0;
    return S_OK;
}

HRESULT CMediaSample::SetPreroll(BOOL preroll)
{
    m_preroll = preroll != 0;
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length)
{
    // A full buffer is allowed: with a size of 4096, 4096 passes and 4097 is refused, leaving the
    // former length.
    if (length < 0 || length > m_size)
        return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

// The caller owns the copy and must free it. No type gives S_FALSE, which passes SUCCEEDED, so the
// pointer must be checked too.
HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** type)
{
    if (!type)
        return E_POINTER;
    if (!m_type) {
        *type = nullptr;
        return S_FALSE;
    }
    *type = CreateMediaType(m_type);
    return *type ? S_OK : E_OUTOFMEMORY;
}

// The former type goes first, so a failed copy leaves the sample with none.
HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* type)
{
    DeleteMediaType(m_type);
    m_type = nullptr;
    if (type) {
        m_type = CreateMediaType(type);
        if (!m_type)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity)
{
    m_discontinuity = discontinuity != 0;
    return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end)
{
    if (!m_hasMediaTime)
        return VFW_E_MEDIA_TIME_NOT_SET;
    if (!start || !end)
        return E_POINTER;
    *start = m_mediaStart;
    *end = m_mediaStop;
    return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end)
{
    // Unlike SetTime, either pointer being null clears the whole media time.
    if (!start || !end) {
        m_hasMediaTime = false;
        return S_OK;
    }
    m_hasMediaTime = true;
    m_mediaStart = *start;
    m_mediaStop = *end;
    return S_OK;
}

// The time values may stay stale, since the cleared flags keep the getters from returning them.
void CMediaSample::ResetProperties()
{
    m_actual = 0;
    m_hasStart = m_hasStop = m_hasMediaTime = false;
    m_sync = m_preroll = m_discontinuity = false;
    DeleteMediaType(m_type);
    m_type = nullptr;
}

} // namespace platform
