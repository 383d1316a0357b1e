/*
 * Decodes compressed video or audio inside a transform filter, with a FrameDecoder doing the work.
 * The input type opens the decoder, which then supplies the output types and the buffer size, so
 * the input must be set before the output can be negotiated. While streaming, Receive sends a
 * block to the decoder and DeliverFrames empties it into downstream samples. The factory functions
 * at the end differ only in the class id and the input types they accept.
 */
#include "platform/dshow/filters/DecoderFilter.h"

#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/SystemFilters.h"

namespace platform {

DecoderFilter::DecoderFilter(const CLSID& clsid, std::function<bool(const CMediaType&)> accepts, int codecOverride)
    : CTransformFilter(clsid), m_accepts(std::move(accepts)), m_codecOverride(codecOverride)
{
}

HRESULT DecoderFilter::CheckInputType(const CMediaType* in)
{
    if (!m_accepts(*in) || !FrameDecoder::CanDecode(*in, m_codecOverride))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT DecoderFilter::SetMediaType(PIN_DIRECTION dir, const CMediaType* type)
{
    if (dir == PINDIR_INPUT)
        return m_decoder.Open(*type, m_codecOverride);
    return m_decoder.SetOutputType(*type);
}

HRESULT DecoderFilter::CheckTransform(const CMediaType*, const CMediaType* out)
{
    // The output must equal one of the types the opened decoder offers; there is no conversion to
    // others.
    for (int position = 0; position < m_decoder.OutputTypeCount(); ++position) {
        CMediaType offered;
        m_decoder.OutputType(position, &offered);
        if (offered == *out)
            return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT DecoderFilter::GetMediaType(int position, CMediaType* type)
{
    if (position < 0 || position >= m_decoder.OutputTypeCount())
        return VFW_S_NO_MORE_ITEMS;
    m_decoder.OutputType(position, type);
    return S_OK;
}

HRESULT DecoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    ALLOCATOR_PROPERTIES wanted = *request;
    wanted.cBuffers = std::max<LONG>(wanted.cBuffers, 4);
    wanted.cbBuffer = std::max<LONG>(wanted.cbBuffer, m_decoder.OutputSize());
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant less than was asked without failing, and DeliverFrames needs a buffer
    // that holds a whole frame.
    return actual.cbBuffer < m_decoder.OutputSize() ? E_FAIL : S_OK;
}

HRESULT DecoderFilter::Pause()
{
    // Asked before this filter's lock is taken: the walk takes the lock of
    // each filter upstream, which a connection takes before this one's.
    m_liveInput = IsFedByLiveSource(this);
    return CTransformFilter::Pause();
}

HRESULT DecoderFilter::StartStreaming()
{
    // Fed by a live source, whose blocks may come just at their time, each
    // frame goes out for its own block: a decoder that held frames back for
    // later blocks would show the picture that many frames late. Elsewhere
    // the blocks are read ahead and frames side by side decode fastest.
    if (m_decoder.IsVideo()) {
        const HRESULT hr =
            m_decoder.SetThreading(m_liveInput ? FrameDecoder::Threading::Slices : FrameDecoder::FileThreading());
        if (FAILED(hr))
            return hr;
    }
    // Drops whatever the decoder kept from an earlier run, so that old frames do not come out
    // among the new ones.
    m_decoder.Flush();
    m_discontinuity = true;
    return S_OK;
}

// Takes an output buffer first and lets the decoder write straight into it, until the decoder has
// nothing more to give. Each way out of an iteration releases the buffer; one kept back would be
// missing from the allocator's pool.
HRESULT DecoderFilter::DeliverFrames()
{
    for (;;) {
        IMediaSample* out = nullptr;
        HRESULT hr = m_output->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* buffer = nullptr;
        out->GetPointer(&buffer);
        DecodedFrame frame;
        hr = m_decoder.Receive(buffer, out->GetSize(), frame);
        // S_FALSE means that no frame is ready. This is the normal end of the loop and is reported
        // as S_OK, while real failures go to the caller.
        if (hr != S_OK) {
            out->Release();
            return hr == S_FALSE ? S_OK : hr;
        }
        // Frames of the pre-roll before the seek position are not shown.
        if ((frame.stop > 0 ? frame.stop : frame.start + 1) <= 0 || (m_decoder.IsVideo() && frame.start < 0)) {
            // Sound from -300 to 100 is kept because its end is heard, but a picture with the same
            // times is dropped. Without a stop time, start + 1 stands in for it, so sound at 0 is
            // kept and sound at -1 is dropped.
            out->Release();
            continue;
        }
        out->SetActualDataLength(frame.length);
        // A stop that is not after the start counts as unknown, and the sample then carries its
        // start alone.
        if (frame.stop > frame.start)
            out->SetTime(&frame.start, &frame.stop);
        else
            out->SetTime(&frame.start, nullptr);
        out->SetSyncPoint(1);
        out->SetDiscontinuity(m_discontinuity);
        m_discontinuity = false;
        hr = m_output->Deliver(out);
        out->Release();
        // Anything but S_OK ends the loop, including a success code such as S_FALSE, by which
        // downstream says it wants no more. Receive passes it on upstream.
        if (hr != S_OK)
            return hr;
    }
}

HRESULT DecoderFilter::Receive(IMediaSample* sample)
{
    if (sample->IsDiscontinuity() == S_OK)
        m_discontinuity = true;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // The flag goes to the decoder along with the time because a start of 0 is also a valid time
    // and cannot stand for a missing one.
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    for (;;) {
        const HRESULT sent = m_decoder.Send(data, sample->GetActualDataLength(), timed, start);
        if (FAILED(sent))
            return sent;
        const HRESULT hr = DeliverFrames();
        if (hr != S_OK)
            return hr;
        // A success code other than S_OK means the block was not taken. Since DeliverFrames has
        // just made room, the same block is sent once more; returning here would lose it.
        if (sent == S_OK)
            return S_OK;
        // The decoder was full: it has given out frames, try again.
    }
}

// The null block makes the decoder give out the frames it still holds. They must be delivered
// before the end of stream is passed on, as downstream expects no samples after it.
HRESULT DecoderFilter::EndOfStream()
{
    (void)m_decoder.Send(nullptr, 0, false, 0);
    (void)DeliverFrames();
    // A drained decoder takes no further input until it is flushed.
    m_decoder.Flush();
    return CTransformFilter::EndOfStream();
}

HRESULT DecoderFilter::EndFlush()
{
    // Frames from before the flush belong to the old position and must not be delivered after it.
    m_decoder.Flush();
    m_discontinuity = true;
    return CTransformFilter::EndFlush();
}

HRESULT CreateVideoDecoder(IBaseFilter** filter)
{
    return MakeFilter<DecoderFilter>(filter, CLSID_VideoDecoder,
                                     [](const CMediaType& t) { return t.majortype == MEDIATYPE_Video; });
}

HRESULT CreateAudioDecoder(IBaseFilter** filter)
{
    return MakeFilter<DecoderFilter>(filter, CLSID_AudioDecoder,
                                     [](const CMediaType& t) { return t.majortype == MEDIATYPE_Audio; });
}

HRESULT CreateMp3Decoder(IBaseFilter** filter)
{
    return MakeFilter<DecoderFilter>(filter, CLSID_MP3Decoder, [](const CMediaType& t) {
        return t.majortype == MEDIATYPE_Audio
            && (t.subtype == MEDIASUBTYPE_MP3 || t.subtype == MEDIASUBTYPE_MPEG1AudioPayload);
    });
}

} // namespace platform
