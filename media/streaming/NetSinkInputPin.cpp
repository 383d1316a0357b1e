/*
 * Takes samples from the upstream filter, holds each until it is due by the graph's clock, and
 * hands it to the sink to be written as a packet under this pin's index. End of stream and new
 * segments go to the sink too, while a flush is only acted on here. The generation number ties the
 * threads together: BeginFlush and Inactive raise it and set the clock event, so that a waiting
 * Receive wakes and gives up its sample.
 */
#include "media/streaming/NetSinkInputPin.h"

#include "core/runtime/Log.h"
#include "media/streaming/NetworkSink.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"

using namespace platform;

NetSinkInputPin::NetSinkInputPin(NetworkSink* sink, std::recursive_mutex* filterLock, int index)
    : CBaseInputPin(sink, filterLock, u"Input"), m_sink(sink), m_index(index)
{
}

HRESULT NetSinkInputPin::CheckMediaType(const CMediaType*)
{
    // Every type is accepted.
    return S_OK;
}

HRESULT NetSinkInputPin::CompleteConnect(IPin* receive)
{
    const HRESULT hr = CBaseInputPin::CompleteConnect(receive);
    if (SUCCEEDED(hr))
        m_sink->OnPinConnected();
    return hr;
}

HRESULT NetSinkInputPin::Disconnect()
{
    const HRESULT hr = CBaseInputPin::Disconnect();
    // Stricter than a success test: S_FALSE means that the pin was not connected, and the sink
    // must not be told of a disconnection that did not happen.
    if (hr == S_OK)
        m_sink->OnPinDisconnected();
    return hr;
}

HRESULT NetSinkInputPin::GetConnectionMediaType(AM_MEDIA_TYPE* type)
{
    const std::lock_guard guard(*m_lock);
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    return ConnectionMediaType(type);
}

REFERENCE_TIME NetSinkInputPin::Mp3PlayTime(const WAVEFORMATEX& format, long length)
{
    // A format without a bit rate or sample rate gives no play time: without
    // this the division below would make it infinite or undefined.
    if (format.nAvgBytesPerSec == 0 || format.nSamplesPerSec == 0 || length <= 0)
        return 0;
    // Below 32000 Hz a frame holds 576 samples instead of 1152, and its size in bytes is halved to
    // match.
    const bool low = format.nSamplesPerSec < 32000;
    const std::uint64_t bitrate = static_cast<std::uint64_t>(format.nAvgBytesPerSec) * 8;
    const double frameBytes = static_cast<double>((low ? 72u : 144u) * bitrate) / format.nSamplesPerSec;
    if (frameBytes <= 0)
        return 0;
    const double samplesPerFrame = low ? 576.0 : 1152.0;
    // Frame size and sample rate cancel out, leaving length / nAvgBytesPerSec. For 4000 bytes at
    // 16000 bytes per second that is 0.25 s, or about 2500000 units.
    const double seconds = static_cast<double>(length) / frameBytes * samplesPerFrame / format.nSamplesPerSec;
    return static_cast<REFERENCE_TIME>(seconds * static_cast<double>(UNITS));
}

bool NetSinkInputPin::IsMp3() const
{
    const CMediaType& type = CurrentMediaType();
    WAVEFORMATEX wave{};
    return type.majortype == MEDIATYPE_Audio && GetWaveFormat(type, &wave) &&
           wave.wFormatTag == WAVE_FORMAT_MPEGLAYER3;
}

// True means that the sample may be sent: it is due, or there is no usable clock to wait for.
// False means that a flush or stop overtook it.
bool NetSinkInputPin::WaitUntil(REFERENCE_TIME target, unsigned generation)
{
    ComPtr<IReferenceClock> clock = ComPtr<IReferenceClock>::Attach(m_sink->GetClock());
    REFERENCE_TIME now = 0;
    if (!clock || FAILED(m_sink->StreamTime(now)) || now >= target)
        return true;
    // A flush or stop sets the event too, so that the wait ends with it;
    // one set before the reset is seen through the generation.
    m_clockEvent.Reset();
    if (m_generation.load() != generation)
        return false;
    DWORD cookie = 0;
    // The target is a stream time, which the clock adds to the graph's start time. If the clock
    // refuses the request, the sample goes out at once.
    if (FAILED(clock->AdviseTime(m_sink->GetStartTime(), target, m_clockEvent.Handle(), &cookie)))
        return true;
    m_clockEvent.Wait();
    (void)clock->Unadvise(cookie);
    return m_generation.load() == generation;
}

HRESULT NetSinkInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    if (const HRESULT hr = CBaseInputPin::Receive(sample); hr != S_OK)
        return hr;
    // Read before taking the lock, so a flush or stop that comes while this thread waits for the
    // lock is noticed as well.
    const unsigned generation = m_generation.load();

    std::unique_lock lock(m_receiveLock);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT times = sample->GetTime(&start, &stop);
    const bool bothTimes = times == S_OK;
    const bool discontinuity = sample->IsDiscontinuity() == S_OK;
    REFERENCE_TIME pacing = 0;
    // A sample with both times is paced by its start. An untimed one that continues the stream is
    // paced by where the previous one ended; after a discontinuity that place means nothing, so
    // its own start is used if it has one, else 0.
    if (bothTimes) {
        m_nextStart = stop;
        pacing = start;
    } else if (!discontinuity) {
        pacing = m_nextStart;
    } else {
        pacing = times == VFW_S_NO_STOP_TIME ? start : 0;
    }

    if (m_sink->GetStartTime() > 0) {
        lock.unlock();
        // The lock is not held during the wait, which can last until the sample is due. The offset
        // makes samples leave early: with an offset of 5000000, a sample at 20000000 is sent at
        // stream time 15000000.
        const bool keep = WaitUntil(pacing - m_sink->GetTimeOffset(), generation);
        lock.lock();
        if (!keep)
            return S_FALSE;
    }

    // Continuing MP3 data advances the expected start by its play time: after a stop of 5000000,
    // 4000 bytes at 16000 bytes per second move it to about 7500000. For other data the length is
    // not turned into time, and the expected start returns to 0.
    if (!bothTimes) {
        if (!discontinuity && IsMp3()) {
            WAVEFORMATEX wave{};
            (void)GetWaveFormat(CurrentMediaType(), &wave);
            m_nextStart += Mp3PlayTime(wave, sample->GetActualDataLength());
        } else {
            m_nextStart = 0;
        }
    }
    // Checked again even if there was no wait, so that a sample overtaken by a flush is not
    // written after it.
    if (IsFlushing() || m_generation.load() != generation)
        return S_FALSE;
    return m_sink->WriteSamplePacket(m_index, sample);
}

HRESULT NetSinkInputPin::EndOfStream()
{
    if (const HRESULT hr = CBaseInputPin::EndOfStream(); FAILED(hr))
        return hr;
    return m_sink->WriteEndOfStreamPacket(m_index);
}

HRESULT NetSinkInputPin::BeginFlush()
{
    const HRESULT hr = CBaseInputPin::BeginFlush();
    // Raised before the event is set. In the other order, WaitUntil could reset the event, still
    // see the old number and sleep until the sample is due.
    ++m_generation;
    m_clockEvent.Set();
    return hr;
}

HRESULT NetSinkInputPin::EndFlush()
{
    const HRESULT hr = CBaseInputPin::EndFlush();
    PPL_LogPrint(0, "Received EndFlush: (Pin: %d)\n", m_index);
    return hr;
}

HRESULT NetSinkInputPin::Inactive()
{
    // The same wake-up as in BeginFlush, done before the base class so that no Receive is left
    // waiting on the clock while the pin stops.
    ++m_generation;
    m_clockEvent.Set();
    return CBaseInputPin::Inactive();
}

HRESULT NetSinkInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    if (const HRESULT hr = CBaseInputPin::NewSegment(start, stop, rate); FAILED(hr))
        return hr;
    PPL_LogPrint(0, "Received NewSegment: (Pin: %d)\n", m_index);
    return m_sink->WriteNewSegmentPacket(m_index, start, stop, rate);
}
