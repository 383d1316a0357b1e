/*
 * Decompresses a video track into one offscreen picture and copies each frame, flipped and with
 * its bytes reordered, into the outgoing sample. SetUp fixes the size, the media type and the
 * picture buffer, then starts a decompression sequence. FillBuffer and Reposition share that
 * sequence and m_decodeTime, the media time of the next sample to decode, and both work under the
 * movie's lock. Since frames may build on earlier ones, the sequence and m_decodeTime must advance
 * together.
 */
#include "filters/cinebridge/QuickTimeVideoStream.h"

#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "platform/movie/MovieMedia.h"

#include <algorithm>
#include <limits>

namespace cinebridge {

using namespace platform;

QuickTimeVideoStream::QuickTimeVideoStream(QuickTimeSourceFilter* filter, movie::MovieMedia* media)
    : QuickTimeStream(filter, media, u"Video Out")
{
    const std::lock_guard movie(m_source->MovieLock());
    // A constructor cannot return the result, so it is kept for GetMediaType and FillBuffer to
    // answer with.
    m_setup = SetUp();
}

QuickTimeVideoStream::~QuickTimeVideoStream()
{
    // The sequence is ended here, under the lock; left to member destruction, it would end after
    // the guard had gone.
    const std::lock_guard movie(m_source->MovieLock());
    m_sequence.reset();
}

HRESULT QuickTimeVideoStream::SetUp()
{
    m_width = m_media->Width();
    m_height = m_media->Height();
    if (m_width <= 0 || m_height <= 0)
        return E_FAIL;
    // The frame's size is the file's word: a frame is held twice (the
    // decompressor's picture and the sample it goes out in), and a size whose
    // two copies the decode budget cannot hold is refused before either is
    // made.
    const std::uint64_t frameBytes =
        std::uint64_t{static_cast<unsigned>(m_width)} * static_cast<unsigned>(m_height) * 4;
    DecodeBudget budget; // a part of the caller's where one is current
    const DecodeBudget::Scope scope(budget);
    // The LONG limit keeps the 32-bit sizes used below and in DecideBufferSize in range. At 1920
    // by 1080 a frame takes 8,294,400 bytes, so 16,588,800 are charged.
    if (frameBytes > static_cast<std::uint64_t>(std::numeric_limits<LONG>::max())
        || !m_frameCharge.TakeFromCurrent(static_cast<std::size_t>(2 * frameBytes)))
        return E_OUTOFMEMORY;
    VIDEOINFOHEADER info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = m_height; // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(m_width) * static_cast<DWORD>(m_height) * 4;
    // The average is taken in whole media units: 3000 units over 100 samples at 600 per second
    // make 30 units, or 500,000. Without samples it stays 0, and FillBuffer uses each sample's own
    // duration.
    if (m_media->SampleCount() > 0)
        m_frameDuration = m_media->Duration() / m_media->SampleCount() * UNITS / m_media->TimeScale();
    info.AvgTimePerFrame = m_frameDuration;
    m_mediaType = CMediaType(MEDIATYPE_Video);
    m_mediaType.SetSubtype(MEDIASUBTYPE_RGB32);
    m_mediaType.SetFormatType(FORMAT_VideoInfo);
    m_mediaType.SetTemporalCompression(false);
    m_mediaType.SetSampleSize(info.bmiHeader.biSizeImage);
    if (!m_mediaType.SetFormat(&info, sizeof(info)))
        return E_OUTOFMEMORY;
    // The sequence draws through a pointer into this buffer, so it must have its final size before
    // BeginSequence and must not be resized while a sequence lives.
    m_offscreen.assign(static_cast<std::size_t>(info.bmiHeader.biSizeImage), 0);
    return BeginSequence();
}

HRESULT QuickTimeVideoStream::BeginSequence()
{
    // The old sequence's count is saved before it goes, and it ends before the next begins, so two
    // never share the picture.
    if (m_sequence)
        m_framesBefore += m_sequence->FramesDecompressed();
    m_sequence.reset();
    m_sequence = movie::Decompressor::Begin(*m_media, m_offscreen.data(), m_width, m_height, m_width * 4);
    return m_sequence ? S_OK : E_FAIL;
}

std::uint64_t QuickTimeVideoStream::FramesDecompressed()
{
    const std::lock_guard movie(m_source->MovieLock());
    return m_framesBefore + (m_sequence ? m_sequence->FramesDecompressed() : 0);
}

HRESULT QuickTimeVideoStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    const LONG size = m_width * m_height * 4;
    if (size <= 0)
        return E_FAIL;
    // One buffer matches the single outgoing copy that SetUp charged for.
    request->cBuffers = 1;
    request->cbBuffer = size;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT QuickTimeVideoStream::OnThreadStartPlay()
{
    LONGLONG start = 0;
    LONGLONG stop = 0;
    {
        // The lock is dropped before the segment goes downstream, so the receiver is not called
        // with the movie locked.
        const std::lock_guard movie(m_source->MovieLock());
        start = ToReferenceTime(m_decodeTime);
        stop = ToReferenceTime(m_media->Duration());
    }
    return DeliverNewSegment(start, stop, 1.0);
}

bool QuickTimeVideoStream::DecodeCurrent(movie::MediaSampleInfo* info)
{
    if (!m_media->GetSample(m_decodeTime, kMaxSampleBytes, m_sampleData, info))
        return false;
    // The time moves on before decompression, so a frame that fails to decompress is not read
    // again.
    m_decodeTime = info->time + info->duration;
    return m_sequence->DecompressFrame(m_sampleData.data(), m_sampleData.size());
}

HRESULT QuickTimeVideoStream::FillBuffer(IMediaSample* sample)
{
    const std::lock_guard movie(m_source->MovieLock());
    if (FAILED(m_setup))
        return m_setup;
    // S_FALSE tells the streaming thread that the stream has ended.
    if (m_decodeTime >= m_media->Duration())
        return S_FALSE;
    movie::MediaSampleInfo info;
    if (!DecodeCurrent(&info))
        return E_FAIL;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)))
        return E_FAIL;
    const std::size_t row = static_cast<std::size_t>(m_width) * 4;
    const auto height = static_cast<std::size_t>(m_height);
    if (static_cast<std::size_t>(sample->GetSize()) < row * height)
        return E_FAIL;
    // Row 0 of the picture lands in the last row of the sample, as the positive biHeight promises.
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = m_offscreen.data() + y * row;
        BYTE* to = buffer + (height - 1 - y) * row;
        for (std::size_t x = 0; x < row; x += 4) {
            // A, R, G, B becomes B, G, R, A.
            to[x] = from[x + 3];
            to[x + 1] = from[x + 2];
            to[x + 2] = from[x + 1];
            to[x + 3] = from[x];
        }
    }
    sample->SetActualDataLength(static_cast<LONG>(row * height));
    // Stamps count from the last move. With 600 units per second, 20-unit frames and a base of
    // 900, the frame at 900 is stamped 0 to 333,333.
    REFERENCE_TIME start = ToReferenceTime(info.time - m_streamBase);
    REFERENCE_TIME end = m_frameDuration > 0 ? start + m_frameDuration : ToReferenceTime(m_decodeTime - m_streamBase);
    sample->SetTime(&start, &end);
    sample->SetDiscontinuity(m_discontinuity);
    m_discontinuity = false;
    sample->SetSyncPoint(1);
    sample->SetPreroll(0);
    // The seeking position is absolute, unlike the stamps, and names the end of this frame:
    // 15,333,333 for the frame at 900.
    m_seeking->SetPosition(ToReferenceTime(info.time) + (end - start));
    return S_OK;
}

void QuickTimeVideoStream::Reposition(LONGLONG position)
{
    if (FAILED(m_setup))
        return;
    // Positions before the start or past the end are pulled to the first or last media unit.
    const std::int64_t target = std::min(ToMediaTime(std::max<LONGLONG>(position, 0)), m_media->Duration() - 1);
    const std::int64_t key = std::max<std::int64_t>(m_media->PreviousSyncTime(target), 0);
    if (m_decodeTime < key || m_decodeTime > target) {
        // A failed restart stays in m_setup, so later calls answer with it instead of using a
        // missing sequence.
        if (FAILED(m_setup = BeginSequence()))
            return;
        m_decodeTime = key;
    }
    // Decode up to the frame that holds the target; that one is delivered next.
    movie::MediaSampleInfo info;
    // With 10-unit frames, a key frame at 0 and a target of 95, the frames at 0 to 80 are decoded
    // and the loop stops at 90, whose end, 100, lies past the target. FillBuffer then reads that
    // frame again and delivers it.
    while (m_media->GetSample(m_decodeTime, kMaxSampleBytes, m_sampleData, &info)
           && info.time + info.duration <= target) {
        m_decodeTime = info.time + info.duration;
        if (!m_sequence->DecompressFrame(m_sampleData.data(), m_sampleData.size()))
            break;
    }
    m_streamBase = m_decodeTime;
    m_discontinuity = true;
    m_seeking->SetPosition(ToReferenceTime(m_decodeTime));
}

} // namespace cinebridge
