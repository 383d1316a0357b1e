/*
 * Turns a movie's sound into time-stamped PCM buffers. SetUp describes the format and opens a
 * converter; FillBuffer then lets the converter pull media samples through FillInput and stamps
 * what comes out. m_nextTime is where reading goes on and m_currentFrame where delivery goes on,
 * both in media time units. Reposition runs SetUp again so that both start from the new place.
 * FillInput takes no lock itself and relies on the movie lock that FillBuffer holds.
 */
#include "filters/cinebridge/QuickTimeAudioStream.h"

#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "platform/DebugSink.h"

#include <algorithm>
#include <cstring>

namespace cinebridge {

using namespace platform;

QuickTimeAudioStream::QuickTimeAudioStream(QuickTimeSourceFilter* filter, movie::MovieMedia* media)
    : QuickTimeStream(filter, media, u"Audio Out")
{
    const std::lock_guard movie(m_source->MovieLock());
    // A constructor cannot return an error, so the result is kept and FillBuffer answers it.
    m_setup = SetUp();
}

QuickTimeAudioStream::~QuickTimeAudioStream()
{
    const std::lock_guard movie(m_source->MovieLock());
    // Released here because members are destroyed after this body, when the lock is no longer
    // held.
    m_converter.reset();
}

HRESULT QuickTimeAudioStream::SetUp()
{
    const int channels = m_media->Channels();
    const int rate = m_media->SampleRate();
    const int bits = m_media->SampleBits();
    // The rate is a divisor in FillBuffer, so zero must be refused here.
    if (channels <= 0 || rate <= 0)
        return E_FAIL;
    m_converter = movie::SoundConverter::Open(*m_media);
    if (!m_converter)
        return E_FAIL;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    // Bytes per frame over all channels: 16 bits and 2 channels give 16 * 2 / 8 = 4, and at 44100
    // frames a second 176400 bytes per second.
    format.nBlockAlign = static_cast<WORD>(bits * channels / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.cbSize = 0;
    m_mediaType = CMediaType(MEDIATYPE_Audio);
    m_mediaType.SetSubtype(MEDIASUBTYPE_PCM);
    m_mediaType.SetFormatType(FORMAT_WaveFormatEx);
    m_mediaType.SetSampleSize(format.nBlockAlign);
    if (!m_mediaType.SetFormat(&format, sizeof(format)))
        return E_OUTOFMEMORY;
    // Reading starts at the delivery position, so m_currentFrame must be set before SetUp runs.
    // The -1 below means that no sample has been read yet.
    m_nextTime = m_currentFrame;
    m_firstSampleTime = -1;
    // Room for a second of sound and then some, as the media's samples come.
    m_inputLimit = static_cast<std::size_t>(channels) * static_cast<std::size_t>(rate + 1000) * 4;
    return S_OK;
}

bool QuickTimeAudioStream::FillInput(const std::uint8_t** data, std::size_t* bytes)
{
    if (m_nextTime >= m_media->Duration())
        return false;
    movie::MediaSampleInfo info;
    if (!m_media->GetSample(m_nextTime, m_inputLimit, m_input, &info) || m_input.empty()) {
        OutputDebugString("GetMediaSample - Failed in FillBufferDataProc");
        return false;
    }
    // Only the first sample after SetUp is noted; FillBuffer measures the lead from it.
    if (m_firstSampleTime < 0)
        m_firstSampleTime = info.time;
    // Counts from the sample's own start, which may lie before the time asked for: asking for 1500
    // and getting 1024 with a duration of 1024 leads on to 2048.
    m_nextTime = info.time + info.duration;
    *data = m_input.data();
    *bytes = m_input.size();
    return true;
}

HRESULT QuickTimeAudioStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    const std::lock_guard guard(*m_lock);
    request->cBuffers = kBuffers;
    request->cbBuffer = kBufferSize;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked; smaller buffers are refused.
    return actual.cbBuffer < kBufferSize ? E_FAIL : S_OK;
}

HRESULT QuickTimeAudioStream::OnThreadStartPlay()
{
    LONGLONG start = 0;
    LONGLONG stop = 0;
    {
        // The lock covers only the reading of the times; the segment is delivered downstream after
        // it is released.
        const std::lock_guard movie(m_source->MovieLock());
        start = ToReferenceTime(m_currentFrame);
        stop = ToReferenceTime(m_media->Duration());
    }
    return DeliverNewSegment(start, stop, 1.0);
}

HRESULT QuickTimeAudioStream::FillBuffer(IMediaSample* sample)
{
    const std::lock_guard movie(m_source->MovieLock());
    if (FAILED(m_setup))
        return m_setup;
    // S_FALSE tells the streaming loop that the stream has ended.
    if (m_currentFrame >= m_media->Duration())
        return S_FALSE;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)))
        return E_FAIL;
    // Must be read before the converter runs, because FillInput sets m_firstSampleTime during that
    // call.
    const bool firstFill = m_firstSampleTime < 0;
    std::size_t bytes = 0;
    std::int64_t frames = 0;
    if (!m_converter->FillBuffer([this](const std::uint8_t** data, std::size_t* size) { return FillInput(data, size); },
                                 buffer, static_cast<std::size_t>(sample->GetSize()), &bytes, &frames))
        return E_FAIL;
    if (frames == 0)
        return S_FALSE;
    // Output frames in media time units (the media's scale is its rate, as a rule).
    const std::int64_t rate = m_media->SampleRate();
    // Multiplies before dividing to keep precision: 22050 frames at rate 44100 and time scale 600
    // make 300 units.
    const auto toMedia = [&](std::int64_t count) { return count * m_media->TimeScale() / rate; };
    std::int64_t start = m_currentFrame;
    std::int64_t end = m_currentFrame + toMedia(frames);
    if (firstFill && m_firstSampleTime >= 0) {
        // The sound starts at the first sample read, which may begin before
        // the position asked for: cut the lead so the buffer starts there.
        const std::int64_t skip = m_currentFrame - m_firstSampleTime;
        // With scale and rate both 44100, a position of 1500 and a first sample at 1024, the lead
        // is 476 frames, or 1904 bytes at 4 bytes a frame. Of 4096 frames read, 3620 remain,
        // covering 1500 to 5120.
        const std::size_t skipBytes =
            static_cast<std::size_t>(std::max<std::int64_t>(skip, 0) * rate / m_media->TimeScale())
            * m_converter->FrameBytes();
        end = m_firstSampleTime + toMedia(frames);
        if (skip > 0 && skipBytes < bytes) {
            std::memmove(buffer, buffer + skipBytes, bytes - skipBytes);
            bytes -= skipBytes;
        } else {
            // Nothing is cut when the first sample starts at or after the position, or when the
            // lead would take up the whole buffer; the stamp is then the sample's own time.
            start = m_firstSampleTime;
        }
    }
    m_currentFrame = end;
    sample->SetActualDataLength(static_cast<LONG>(bytes));
    // Stamps count from m_streamBase, the place of the last seek, while the seeking object below
    // gets the position within the whole movie.
    REFERENCE_TIME startTime = ToReferenceTime(start - m_streamBase);
    REFERENCE_TIME endTime = ToReferenceTime(end - m_streamBase);
    sample->SetTime(&startTime, &endTime);
    sample->SetDiscontinuity(m_discontinuity);
    m_discontinuity = false;
    sample->SetSyncPoint(1);
    sample->SetPreroll(0);
    m_seeking->SetPosition(ToReferenceTime(end));
    return S_OK;
}

void QuickTimeAudioStream::Reposition(LONGLONG position)
{
    m_converter.reset();
    const std::int64_t frame = ToMediaTime(std::max<LONGLONG>(position, 0));
    // Held to the last unit of the media at most, and set before SetUp, which copies it to
    // m_nextTime.
    m_currentFrame = std::min(frame, m_media->Duration() - 1);
    m_streamBase = frame;
    m_discontinuity = true;
    m_setup = SetUp();
    m_seeking->SetPosition(ToReferenceTime(m_currentFrame));
}

} // namespace cinebridge
