/*
 * Turns PCM samples into MP3 buffers with LAME. OpenEncoder makes the encoder from the connected
 * input type and the chosen bitrate; both the output type query and the first sample go through
 * it, so the announced format and the data come from the same encoder. Receive and EndOfStream
 * feed Encode, which packs LAME's output into delivery buffers, and DeliverOutput derives each
 * time stamp from the running byte count. StopStreaming drops the encoder, and the next one starts
 * the count at 0 again.
 */
#include "filters/sonoforge/Mp3EncoderFilter.h"

#include "platform/dshow/FilterFactory.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

namespace sonoforge {

using namespace platform;

namespace {

// PCM frames handed to LAME per call: small enough that the worst case of
// its output (1.25 x frames + 7200 bytes) fits an output buffer many times.
constexpr std::size_t kChunkFrames = 4608;
constexpr LONG kFlushSpace = 7200;

// For a full chunk of 4608 frames this is 4608 + 1152 + 7200 = 12960 bytes, so a 65536-byte buffer
// has room for five such worst cases.
LONG WorstCaseOutput(std::size_t frames)
{
    return static_cast<LONG>(frames + frames / 4) + kFlushSpace;
}

struct LameClose {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameClose>;

// An encoder for this rate and channel count at this bitrate, or null when
// LAME refuses any of them. The output rate is the input rate: LAME would
// resample at low bitrates otherwise.
LamePtr OpenLame(std::uint32_t rate, int channels, std::uint32_t bitrate)
{
    LamePtr lame(lame_init());
    if (!lame)
        return nullptr;
    // LAME takes the bitrate in kbit/s, so 32000 becomes 32 and any remainder is cut off.
    // lame_init_params has to come last, because it checks the settings made before it and puts
    // them into effect. On failure the smart pointer closes the half-configured encoder.
    if (lame_set_in_samplerate(lame.get(), static_cast<int>(rate)) < 0
        || lame_set_out_samplerate(lame.get(), static_cast<int>(rate)) < 0
        || lame_set_num_channels(lame.get(), channels) < 0 || lame_set_VBR(lame.get(), vbr_off) < 0
        || lame_set_brate(lame.get(), static_cast<int>(bitrate / 1000)) < 0
        // The frames go into a stream, not a file LAME could go back to.
        || lame_set_bWriteVbrTag(lame.get(), 0) < 0 || lame_init_params(lame.get()) < 0)
        return nullptr;
    return lame;
}

// Fills the caller's format as a side effect of the check; use it only when the result is true.
bool PcmInput(const CMediaType& type, WAVEFORMATEX* format)
{
    return type.majortype == MEDIATYPE_Audio && type.subtype == MEDIASUBTYPE_PCM
        && type.formattype == FORMAT_WaveFormatEx && GetWaveFormat(type, format) && format->wBitsPerSample == 16
        && format->nChannels > 0;
}

} // namespace

// The factor is the samples per frame divided by 8 bits: 1152 / 8 = 144, or 576 / 8 = 72 below
// 32000 Hz. At 128000 bit/s and 48000 Hz a frame is 384 bytes; at 44100 Hz it is about 417.96,
// which is why the result is not rounded here.
double FrameBytes(std::uint32_t bitrate, std::uint32_t sampleRate)
{
    const double factor = sampleRate < 32000 ? 72.0 : 144.0;
    return factor * bitrate / sampleRate;
}

std::uint32_t SamplesPerFrame(std::uint32_t sampleRate)
{
    return sampleRate < 32000 ? 576 : 1152;
}

// The numbers are read back from LAME after setup, so they describe what it really uses, which
// need not be what was asked for.
struct Mp3EncoderFilter::Encoder {
    LamePtr lame;
    int channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bitrate = 0;
    int delay = 0;
};

Mp3EncoderFilter::Mp3EncoderFilter() : CTransformFilter(CLSID_Mp3EncoderFilter)
{
    m_input = std::make_unique<CTransformInputPin>(this, m_lock, u"In");
    m_output = std::make_unique<CTransformOutputPin>(this, m_lock, u"Out");
}

Mp3EncoderFilter::~Mp3EncoderFilter() = default;

HRESULT Mp3EncoderFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMp3EncoderControl)
        return GetInterface(static_cast<IMp3EncoderControl*>(this), object);
    return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT Mp3EncoderFilter::SetBitrate(LONG bitsPerSecond)
{
    // Only stored here. OpenEncoder reads it when it makes an encoder, so a change while one
    // exists waits until after the next stop. A value LAME refuses shows up there as a failure,
    // not here.
    m_bitrate = static_cast<std::uint32_t>(bitsPerSecond);
    return S_OK;
}

HRESULT Mp3EncoderFilter::CheckInputType(const CMediaType* in)
{
    WAVEFORMATEX format{};
    if (!in || !PcmInput(*in, &format))
        return S_FALSE;
    // A trial encoder tells whether LAME takes the rate and channels.
    return OpenLame(format.nSamplesPerSec, format.nChannels, kDefaultBitrate) ? S_OK : S_FALSE;
}

HRESULT Mp3EncoderFilter::CheckTransform(const CMediaType* in, const CMediaType*)
{
    return CheckInputType(in);
}

HRESULT Mp3EncoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // Encode holds one output buffer at a time and releases it before taking the next, so one is
    // enough.
    request->cBuffers = 1;
    request->cbBuffer = kOutputBufferSize;
    request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked for; a smaller buffer would break the space
    // calculation in Encode.
    return actual.cBuffers < 1 || actual.cbBuffer < kOutputBufferSize ? E_INVALIDARG : S_OK;
}

HRESULT Mp3EncoderFilter::OpenEncoder()
{
    // Does nothing when an encoder exists, so callers can ask for it each time. The new one is
    // stored only after setup has succeeded, so a failure leaves none behind.
    if (m_encoder)
        return S_OK;
    WAVEFORMATEX format{};
    if (!m_input->IsConnected() || !PcmInput(m_input->CurrentMediaType(), &format))
        return E_FAIL;
    auto encoder = std::make_unique<Encoder>();
    encoder->lame = OpenLame(format.nSamplesPerSec, format.nChannels, m_bitrate.load());
    if (!encoder->lame)
        return E_FAIL;
    encoder->channels = lame_get_num_channels(encoder->lame.get());
    encoder->rate = static_cast<std::uint32_t>(lame_get_out_samplerate(encoder->lame.get()));
    encoder->bitrate = static_cast<std::uint32_t>(lame_get_brate(encoder->lame.get())) * 1000;
    encoder->delay = lame_get_encoder_delay(encoder->lame.get());
    m_encoder = std::move(encoder);
    m_outputPosition = 0;
    return S_OK;
}

HRESULT Mp3EncoderFilter::GetMediaType(int position, CMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    // Asking for the type can create the encoder, so this takes the receive lock to keep streaming
    // from using or replacing it meanwhile.
    const std::lock_guard receive(m_receiveLock);
    if (FAILED(OpenEncoder()))
        return VFW_S_NO_MORE_ITEMS;
    MPEGLAYER3WAVEFORMAT format{};
    format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.wfx.nChannels = static_cast<WORD>(m_encoder->channels);
    format.wfx.nSamplesPerSec = m_encoder->rate;
    format.wfx.nAvgBytesPerSec = m_encoder->bitrate / 8;
    format.wfx.nBlockAlign = 1;
    format.wfx.wBitsPerSample = 0;
    // The size of the MP3 fields that follow the plain WAVEFORMATEX.
    format.wfx.cbSize = sizeof(MPEGLAYER3WAVEFORMAT) - sizeof(WAVEFORMATEX);
    format.wID = 1;
    format.fdwFlags = 0; // ISO padding, LAME's only mode at a constant bitrate
    // Cut to whole bytes: 417 for a frame of 417.96. The time stamps use the exact value instead.
    format.nBlockSize = static_cast<WORD>(FrameBytes(m_encoder->bitrate, m_encoder->rate));
    format.nFramesPerBlock = 1;
    format.nCodecDelay = static_cast<WORD>(m_encoder->delay);
    *type = CMediaType(MEDIATYPE_Audio);
    type->SetSubtype(MEDIASUBTYPE_MPEG1AudioPayload);
    type->SetSampleSize(kOutputBufferSize);
    type->SetTemporalCompression(false);
    type->SetFormatType(FORMAT_WaveFormatEx);
    return type->SetFormat(&format, sizeof(format)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT Mp3EncoderFilter::StopStreaming()
{
    // Whatever LAME still holds is thrown away; only EndOfStream drains it.
    m_encoder.reset();
    return S_OK;
}

HRESULT Mp3EncoderFilter::Receive(IMediaSample* sample)
{
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    if (FAILED(OpenEncoder()))
        return E_FAIL;
    const auto bytes = static_cast<std::size_t>(std::max<LONG>(sample->GetActualDataLength(), 0));
    // Whole frames only: PCM samples never split one.
    const std::size_t frames = bytes / (2 * static_cast<std::size_t>(m_encoder->channels));
    return Encode(reinterpret_cast<const std::int16_t*>(data), frames, false);
}

HRESULT Mp3EncoderFilter::EndOfStream()
{
    // The drain has to come before the base class passes the end downstream, or the last MP3 bytes
    // would arrive after it. Without an encoder no sample was taken, so there is nothing to drain.
    // A failed drain is reported, and the end is still passed on.
    if (m_encoder) {
        const HRESULT hr = Encode(nullptr, 0, true);
        if (FAILED(hr))
            (void)NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return CTransformFilter::EndOfStream();
}

HRESULT Mp3EncoderFilter::Encode(const std::int16_t* pcm, std::size_t frames, bool drain)
{
    IMediaSample* out = nullptr;
    BYTE* buffer = nullptr;
    LONG used = 0;
    HRESULT hr = S_OK;
    const auto takeBuffer = [&]() -> HRESULT {
        const HRESULT got = m_output->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(got))
            return got;
        used = 0;
        return out->GetPointer(&buffer);
    };
    // Gives up the buffer whatever the outcome and clears the pointer, so the loop takes a fresh
    // one and never releases the old one twice.
    const auto deliver = [&]() -> HRESULT {
        const HRESULT delivered = DeliverOutput(out, used);
        out->Release();
        out = nullptr;
        return delivered;
    };
    lame_global_flags* lame = m_encoder->lame.get();
    const auto channels = static_cast<std::size_t>(m_encoder->channels);
    while (drain || frames > 0) {
        const std::size_t chunk = std::min(frames, kChunkFrames);
        const LONG need = drain ? kFlushSpace : WorstCaseOutput(chunk);
        // Sends the buffer on early when the next chunk's worst case might not fit: with 65536
        // bytes and a need of 12960, once more than 52576 are used. An empty buffer is never sent.
        // Any result but S_OK, such as S_FALSE from downstream, ends the work and leaves the rest
        // of the PCM unencoded.
        if (out && out->GetSize() - used < need && used > 0 && (hr = deliver()) != S_OK)
            return hr;
        if (!out && FAILED(hr = takeBuffer()))
            return hr;
        const int space = out->GetSize() - used;
        int produced = 0;
        if (drain)
            produced = lame_encode_flush(lame, buffer + used, space);
        else if (channels == 2)
            produced = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm), static_cast<int>(chunk),
                                                      buffer + used, space);
        else // mono: the interleaved call would read every other sample
            produced = lame_encode_buffer(lame, pcm, pcm, static_cast<int>(chunk), buffer + used, space);
        // LAME reports errors as negative values. The buffer is released undelivered, along with
        // any output from earlier chunks in it.
        if (produced < 0) {
            out->Release();
            return E_FAIL;
        }
        used += produced;
        if (drain)
            break;
        // The pointer counts single values, not frames: a full stereo chunk moves it by 4608 x 2 =
        // 9216.
        pcm += chunk * channels;
        frames -= chunk;
    }
    // Reached without a buffer when there were no frames to encode and no drain was asked for.
    if (!out)
        return S_OK;
    if (used == 0) {
        out->Release();
        return S_OK; // LAME keeps what it has not made a frame of yet
    }
    return deliver();
}

HRESULT Mp3EncoderFilter::DeliverOutput(IMediaSample* sample, LONG bytes)
{
    sample->SetActualDataLength(bytes);
    const std::uint64_t start = m_outputPosition;
    const std::uint64_t end = start + static_cast<std::uint64_t>(bytes);
    // Moves on before delivery, so a sample the downstream refuses still counts.
    m_outputPosition = end;
    const double frameBytes = FrameBytes(m_encoder->bitrate, m_encoder->rate);
    const double perFrame = SamplesPerFrame(m_encoder->rate);
    // Times come from the total byte position, not from adding up durations, so rounding errors do
    // not build up and each sample starts where the previous one ended. At 128000 bit/s and 48000
    // Hz, bytes 0 to 3840 are 10 frames of 384 bytes, which gives samples 0 to 11520 and times 0
    // to 240 ms.
    LONGLONG startSample = static_cast<LONGLONG>(perFrame * (static_cast<double>(start) / frameBytes));
    LONGLONG endSample = static_cast<LONGLONG>(perFrame * (static_cast<double>(end) / frameBytes));
    // Whole milliseconds, as players of these files expect.
    const auto toTime = [&](LONGLONG sampleNumber) {
        const auto ms = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleNumber) * 1000 / m_encoder->rate);
        return static_cast<REFERENCE_TIME>(ms) * MILLISECONDS;
    };
    REFERENCE_TIME startTime = toTime(startSample);
    REFERENCE_TIME endTime = toTime(endSample);
    // The media time carries sample numbers, while the stream time set next carries the same span
    // rounded down to milliseconds.
    sample->SetMediaTime(&startSample, &endSample);
    sample->SetTime(&startTime, &endTime);
    sample->SetSyncPoint(1);
    sample->SetPreroll(0);
    sample->SetDiscontinuity(0);
    return m_output->Deliver(sample);
}

HRESULT CreateMp3EncoderFilter(IBaseFilter** filter)
{
    return MakeFilter<Mp3EncoderFilter>(filter);
}

} // namespace sonoforge
