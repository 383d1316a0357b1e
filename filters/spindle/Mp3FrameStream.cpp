/*
 * Turns the indexed frames of the MP3 file into timed samples on one output pin and answers
 * seeking for it. GetMediaType has the source build the frame index, which buffer sizing and
 * delivery then read. On the streaming thread OnThreadStartPlay announces the segment, and
 * repeated FillBuffer calls step through the index until it or the file runs out. A seek stores a
 * new segment start and restarts the thread, so the members under the pin lock carry the new place
 * across.
 */
#include "filters/spindle/Mp3FrameStream.h"

#include "filters/spindle/Mp3SourceFilter.h"

#include <algorithm>
#include <cstring>

namespace spindle {

using namespace platform;

namespace {

constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards
    | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

} // namespace

Mp3FrameStream::Mp3FrameStream(Mp3SourceFilter* filter)
    : CSourceStream(filter, &filter->FilterLock(), u"Spindle"), m_source(filter)
{
}

Mp3FrameStream::~Mp3FrameStream() = default;

HRESULT Mp3FrameStream::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    return CSourceStream::NonDelegatingQueryInterface(iid, object);
}

HRESULT Mp3FrameStream::GetMediaType(int position, CMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_source->EnsureIndex())
        return E_FAIL;
    const Mp3FrameIndex& index = m_source->Index();
    {
        // Only the first successful call fills these in, so a later one does not put back a stop
        // that SetPositions has moved since.
        const std::lock_guard guard(m_pinLock);
        if (m_duration == kUnknownDuration)
            m_duration = m_stop = index.Duration();
    }
    MPEGLAYER3WAVEFORMAT format{};
    format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.wfx.nChannels = index.AnyTwoChannels() ? 2 : 1;
    format.wfx.nSamplesPerSec = index.FirstSampleRate();
    // The index gives bits per second, the format wants bytes: 128000 becomes 16000.
    format.wfx.nAvgBytesPerSec = index.FirstBitrate() / 8;
    format.wfx.nBlockAlign = 1;
    format.wfx.wBitsPerSample = 0;
    format.wfx.cbSize = sizeof(MPEGLAYER3WAVEFORMAT) - sizeof(WAVEFORMATEX);
    format.wID = 1;
    // ISO padding when both kinds occur, else always off (2) or always on (1).
    format.fdwFlags = index.SawPadded() && index.SawUnpadded() ? 0 : (index.SawPadded() ? 1 : 2);
    format.nBlockSize = static_cast<WORD>(index.MaxFrameLength());
    format.nFramesPerBlock = 1;
    format.nCodecDelay = 0;
    *type = CMediaType(MEDIATYPE_Audio);
    type->SetSubtype(MEDIASUBTYPE_MPEG1AudioPayload);
    type->SetFormatType(FORMAT_WaveFormatEx);
    type->SetTemporalCompression(false);
    type->SetVariableSize();
    return type->SetFormat(&format, sizeof(format)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT Mp3FrameStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (!m_source->EnsureIndex())
        return E_FAIL;
    const auto length = static_cast<LONG>(m_source->Index().MaxFrameLength());
    request->cBuffers = kBuffers;
    request->cbBuffer = length;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant other sizes than asked. FillBuffer clamps to the sample's size, so a
    // buffer below the longest frame would cut frames short.
    return actual.cbBuffer < length ? E_FAIL : S_OK;
}

HRESULT Mp3FrameStream::OnThreadStartPlay()
{
    LONGLONG start = 0;
    LONGLONG stop = 0;
    {
        // Every start plays from the segment start, the last seek's position.
        const std::lock_guard guard(m_pinLock);
        // Makes the next FillBuffer look m_position up in the index; m_frame still names a frame
        // from before the stop or seek.
        m_discontinuity = true;
        m_position = m_start;
        start = m_start;
        stop = m_stop;
    }
    return DeliverNewSegment(start, stop, 1.0);
}

HRESULT Mp3FrameStream::FillBuffer(IMediaSample* sample)
{
    const Mp3FrameIndex& index = m_source->Index();
    const FileReader& file = m_source->File();
    const std::lock_guard guard(m_pinLock);
    // With m_frame at 41 and no discontinuity this is 42. The index is signed so that a negative
    // lookup result ends the stream below instead of turning into a huge entry number.
    const std::int64_t next = m_discontinuity ? index.Find(m_position) : m_frame + 1;
    const auto& entries = index.Entries();
    if (next < 0 || next >= static_cast<std::int64_t>(entries.size()))
        return S_FALSE;
    const Mp3FrameEntry& entry = entries[static_cast<std::size_t>(next)];
    // Also keeps the subtraction below from wrapping. A 417-byte frame that begins 100 bytes
    // before the file's end yields a sample of 100 bytes.
    if (entry.offset >= file.Size())
        return S_FALSE;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)))
        return E_FAIL;
    const auto length = static_cast<LONG>(
        std::min<std::uint64_t>({entry.length, file.Size() - entry.offset, static_cast<std::uint64_t>(sample->GetSize())}));
    // A file cut short since it was indexed ends the stream.
    if (!file.ReadAt(entry.offset, buffer, static_cast<std::size_t>(length)))
        return S_FALSE;
    sample->SetActualDataLength(length);
    // A seek into the middle of a frame gives it a negative start: with m_start at 10100000 and a
    // frame from 10000000, the sample starts at -100000.
    REFERENCE_TIME start = entry.start - m_start;
    REFERENCE_TIME end = entry.end - m_start;
    sample->SetTime(&start, &end);
    sample->SetMediaTime(nullptr, nullptr);
    sample->SetSyncPoint(1);
    sample->SetPreroll(0);
    sample->SetDiscontinuity(m_discontinuity);
    // The state moves on only once the sample is filled, so an early return above leaves a pending
    // discontinuity pending.
    m_discontinuity = false;
    m_frame = next;
    m_position = entry.end;
    return S_OK;
}

HRESULT Mp3FrameStream::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = kCapabilities;
    return S_OK;
}

// Before GetMediaType has run this answers kUnknownDuration with S_OK; it does not build the index
// itself.
HRESULT Mp3FrameStream::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    const std::lock_guard guard(m_pinLock);
    *duration = m_duration;
    return S_OK;
}

HRESULT Mp3FrameStream::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    const std::lock_guard guard(m_pinLock);
    *stop = m_stop;
    return S_OK;
}

HRESULT Mp3FrameStream::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    const std::lock_guard guard(m_pinLock);
    *current = m_position;
    return S_OK;
}

HRESULT Mp3FrameStream::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    LONGLONG start = 0;
    {
        const std::lock_guard guard(m_pinLock);
        const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
        if (stop && stopHow == AM_SEEKING_AbsolutePositioning)
            m_stop = *stop;
        else if (stop && stopHow == AM_SEEKING_RelativePositioning)
            m_stop += *stop;
        const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
        // A call that moves only the stop ends here, without restarting the thread.
        if (!current || (how != AM_SEEKING_AbsolutePositioning && how != AM_SEEKING_RelativePositioning))
            return S_OK;
        // A relative move counts from the segment start, not from the frame being played: m_start
        // 50000000 moved by -60000000 gives -10000000, which is raised to 0.
        start = how == AM_SEEKING_AbsolutePositioning ? *current : m_start + *current;
        m_start = std::max<LONGLONG>(start, 0);
        start = m_start;
    }
    // The thread is parked outside the pin lock: its FillBuffer takes it.
    return Restart([this, start] {
        const std::lock_guard guard(m_pinLock);
        m_position = start;
    });
}

HRESULT Mp3FrameStream::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current)
        (void)GetCurrentPosition(current);
    if (stop)
        (void)GetStopPosition(stop);
    return S_OK;
}

HRESULT Mp3FrameStream::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        (void)GetDuration(latest);
    return S_OK;
}

} // namespace spindle
