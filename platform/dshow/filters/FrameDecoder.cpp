/*
 * Decodes compressed video or sound with FFmpeg and writes the result into buffers the caller
 * supplies. Open builds a codec from a media type, SetOutputType picks one of the offered formats,
 * and then Send takes compressed blocks while Receive gives back finished frames, converted by
 * swscale or the resampler. One block may yield no frame or several, so the caller repeats Receive
 * until it returns S_FALSE. Times go through the codec in 100-ns units, with no conversion at
 * either end. The state lives in Impl, which methods use without a lock of their own.
 */
#include "platform/dshow/filters/FrameDecoder.h"

#include "platform/dshow/filters/FFmpeg.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {

namespace {

// One setting for the whole process. Relaxed order is enough because no other data is published
// along with the value. Open doesn't consult it and starts with Frames.
std::atomic<FrameDecoder::Threading> g_fileThreading{FrameDecoder::Threading::Frames};

} // namespace

// The frame and packet are allocated once and emptied after each use. The fields below them
// describe the open stream, the chosen output and what each converter was last set up for.
struct FrameDecoder::Impl {
    ffmpeg::CodecContextPtr codec;
    ffmpeg::FramePtr frame{av_frame_alloc()};
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    ffmpeg::ScalePtr scale;
    // What swscale draws into: its rows padded to the alignment it writes
    // in, since some of its conversions write whole vectors past a row's
    // last pixel; only the picture's bytes go on into the sample.
    ffmpeg::FramePtr scaled{av_frame_alloc()};
    ffmpeg::ResamplePtr resample;
    // What the resampler was set up for: a stream may change its layout,
    // format or rate from one frame to the next (MP3 frames do), and a frame
    // the set-up does not describe would be read as if it had its planes.
    AVChannelLayout resampleLayout{};
    int resampleFormat = -1;
    int resampleRate = 0;
    // What the decoder was opened for, so that it can be opened again.
    CMediaType input;
    int codecOverride = 0;
    Threading threading = Threading::Frames;
    bool video = false;
    int width = 0;
    int height = 0;
    REFERENCE_TIME frameTime = 0;
    GUID outputSubtype = MEDIASUBTYPE_I420;
    int channels = 0;
    int rate = 0;
    // Scale set-up of the frames seen so far.
    int scaleFormat = -1;
    int scaleWidth = 0;
    int scaleHeight = 0;

    // Output has the size fixed when the codec was opened, whatever size the decoded frame has. A
    // buffer too small for the whole picture is refused before anything is written.
    HRESULT WriteVideo(BYTE* buffer, LONG size, DecodedFrame& out)
    {
        AVFrame* f = frame.get();
        const bool rgb = outputSubtype == MEDIASUBTYPE_RGB32;
        const LONG needed = rgb ? width * height * 4 : width * height * 3 / 2;
        if (size < needed)
            return VFW_E_BUFFER_OVERFLOW;
        // A stream may change its size or pixel format midway. The converter is then rebuilt for
        // the new input and scales it to the same output size.
        if (!scale || scaleFormat != f->format || scaleWidth != f->width || scaleHeight != f->height) {
            scale.reset(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                                       rgb ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                       nullptr));
            scaleFormat = f->format;
            scaleWidth = f->width;
            scaleHeight = f->height;
        }
        if (!scale)
            return E_FAIL;
        if (!scaled->data[0]) {
            scaled->format = rgb ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P;
            scaled->width = width;
            scaled->height = height;
            if (av_frame_get_buffer(scaled.get(), 64) < 0)
                return E_OUTOFMEMORY;
        }
        sws_scale(scale.get(), f->data, f->linesize, 0, f->height, scaled->data, scaled->linesize);
        // The strides are signed, so a negative target stride fills the buffer upwards. For RGB32
        // at 4x3 the rows land at offsets 32, 16 and 0. Rows are copied one by one because the
        // source rows carry padding that the sample must not.
        const auto copyRows = [](BYTE* to, std::ptrdiff_t toStride, const uint8_t* from, int fromStride, int rowBytes,
                                 int rows) {
            for (int y = 0; y < rows; ++y)
                std::memcpy(to + toStride * y, from + static_cast<std::ptrdiff_t>(fromStride) * y,
                            static_cast<std::size_t>(rowBytes));
        };
        if (rgb) {
            // Bottom-up: the top row goes last.
            copyRows(buffer + static_cast<std::ptrdiff_t>(width) * 4 * (height - 1), -static_cast<std::ptrdiff_t>(width) * 4,
                     scaled->data[0], scaled->linesize[0], width * 4, height);
        } else {
            // The three planes lie back to back without padding: at 640x480 U starts at 307200, V
            // at 384000, and the end is 460800. Width and height were made even on opening, so the
            // halves are exact.
            BYTE* const u = buffer + width * height;
            BYTE* const v = u + (width / 2) * (height / 2);
            copyRows(buffer, width, scaled->data[0], scaled->linesize[0], width, height);
            copyRows(u, width / 2, scaled->data[1], scaled->linesize[1], width / 2, height / 2);
            copyRows(v, width / 2, scaled->data[2], scaled->linesize[2], width / 2, height / 2);
        }
        out.length = needed;
        return S_OK;
    }

    // A channel layout can own memory of its own, for custom channel orders, which no smart
    // pointer here releases.
    ~Impl() { av_channel_layout_uninit(&resampleLayout); }

    // The resampler and the record of its input go together; a record left behind would describe a
    // set-up that no longer exists.
    void ForgetResampler()
    {
        resample.reset();
        av_channel_layout_uninit(&resampleLayout);
        resampleFormat = -1;
        resampleRate = 0;
    }

    // Sound comes out as interleaved 16-bit samples at the rate and channel count fixed on
    // opening, so a change in the stream's own format never reaches the type agreed downstream.
    HRESULT WriteAudio(BYTE* buffer, LONG size, DecodedFrame& out)
    {
        AVFrame* f = frame.get();
        if (resample
            && (resampleFormat != f->format || resampleRate != f->sample_rate
                || av_channel_layout_compare(&resampleLayout, &f->ch_layout) != 0))
            ForgetResampler();
        if (!resample) {
            AVChannelLayout layout;
            av_channel_layout_default(&layout, channels);
            SwrContext* context = nullptr;
            // A failed set-up leaves context null or half made; swr_free below accepts both.
            if (swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_S16, rate, &f->ch_layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr)
                    < 0
                || swr_init(context) < 0) {
                swr_free(&context);
                return E_FAIL;
            }
            resample.reset(context);
            // Without its record the resampler could not be compared with the next frame, so a
            // failed copy drops it too.
            if (av_channel_layout_copy(&resampleLayout, &f->ch_layout) < 0) {
                ForgetResampler();
                return E_OUTOFMEMORY;
            }
            resampleFormat = f->format;
            resampleRate = f->sample_rate;
        }
        // Capacity counts samples per channel, not bytes: 65536 bytes of stereo hold 16384.
        const int capacity = static_cast<int>(size / (channels * 2));
        uint8_t* planes[1] = {buffer};
        const int samples = swr_convert(resample.get(), planes, capacity, const_cast<const uint8_t**>(f->extended_data),
                                        f->nb_samples);
        if (samples < 0)
            return E_FAIL;
        // The length comes from what was converted, which can differ from the frame's own count
        // when rates differ. 1152 stereo samples make 4608 bytes.
        out.length = samples * channels * 2;
        return S_OK;
    }
};

FrameDecoder::FrameDecoder() : m_impl(std::make_unique<Impl>()) {}

FrameDecoder::~FrameDecoder() = default;

// Tests a type without opening a codec. 16-bit and 8-bit PCM are turned down although FFmpeg has
// decoders for them, since they are uncompressed already.
bool FrameDecoder::CanDecode(const AM_MEDIA_TYPE& type, int codecOverride)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters)
        return false;
    const bool known = ffmpeg::ParametersFromMediaType(type, parameters, static_cast<AVCodecID>(codecOverride))
        && parameters->codec_id != AV_CODEC_ID_PCM_S16LE && parameters->codec_id != AV_CODEC_ID_PCM_U8
        && avcodec_find_decoder(parameters->codec_id) != nullptr;
    avcodec_parameters_free(&parameters);
    return known;
}

HRESULT FrameDecoder::Open(const AM_MEDIA_TYPE& input, int codecOverride)
{
    m_impl->threading = Threading::Frames;
    return OpenCodec(input, codecOverride);
}

void FrameDecoder::SetFileThreading(Threading threading)
{
    g_fileThreading.store(threading, std::memory_order_relaxed);
}

FrameDecoder::Threading FrameDecoder::FileThreading()
{
    return g_fileThreading.load(std::memory_order_relaxed);
}

// Threading is fixed when a codec opens, so a change means opening it again from the stored type.
// Frames still inside the old codec are lost, which makes the start of a stream or a flush the
// time to call this. If opening fails no codec is left, and Send and Receive return E_UNEXPECTED.
HRESULT FrameDecoder::SetThreading(Threading threading)
{
    if (!m_impl->codec)
        return E_UNEXPECTED;
    if (threading == m_impl->threading)
        return S_OK;
    m_impl->threading = threading;
    // A copy is passed because OpenCodec takes a reference and overwrites the stored type while it
    // still reads from its argument.
    const CMediaType input = m_impl->input;
    return OpenCodec(input, m_impl->codecOverride);
}

HRESULT FrameDecoder::OpenCodec(const AM_MEDIA_TYPE& input, int codecOverride)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters)
        return E_OUTOFMEMORY;
    // The result stays a refusal until avcodec_open2 succeeds, so each step that fails in between
    // needs no code of its own.
    HRESULT hr = VFW_E_TYPE_NOT_ACCEPTED;
    const AVCodec* decoder = nullptr;
    if (ffmpeg::ParametersFromMediaType(input, parameters, static_cast<AVCodecID>(codecOverride)))
        decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder) {
        m_impl->codec.reset(avcodec_alloc_context3(decoder));
        AVCodecContext* codec = m_impl->codec.get();
        if (codec && avcodec_parameters_to_context(codec, parameters) >= 0) {
            // With this time base the decoder reads packet times and durations as 100-ns units,
            // the same as sample times.
            codec->pkt_timebase = ffmpeg::kReferenceBase;
            codec->thread_count = 0; // as many as the machine has
            // Frame threads work on several pictures at once and so hold frames back; slice
            // threads share a single picture and add no such delay.
            codec->thread_type =
                m_impl->threading == Threading::Slices ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
            if (avcodec_open2(codec, decoder, nullptr) >= 0)
                hr = S_OK;
        }
    }
    if (SUCCEEDED(hr)) {
        m_impl->input = CMediaType(input);
        m_impl->codecOverride = codecOverride;
        m_impl->video = input.majortype == MEDIATYPE_Video;
        // Clearing the lowest bit rounds down to even sizes, which 4:2:0 needs: 853 becomes 852. A
        // size of 1 becomes 0 and is refused below.
        m_impl->width = parameters->width & ~1;
        m_impl->height = parameters->height & ~1;
        BITMAPINFOHEADER header;
        if (m_impl->video)
            (void)GetVideoHeader(input, &header, &m_impl->frameTime);
        // More than two channels are mixed down to stereo: 6 become 2, while 1 stays 1.
        m_impl->channels = std::min(parameters->ch_layout.nb_channels, 2);
        m_impl->rate = parameters->sample_rate;
        if (m_impl->video && (m_impl->width <= 0 || m_impl->height <= 0))
            hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    avcodec_parameters_free(&parameters);
    // Dropping the codec on any failure is what later calls go by, as they test only for its
    // presence.
    if (FAILED(hr))
        m_impl->codec.reset();
    return hr;
}

bool FrameDecoder::IsVideo() const
{
    return m_impl->video;
}

int FrameDecoder::OutputTypeCount() const
{
    return m_impl->video ? 2 : 1;
}

// Position 0 is I420 and comes first as the preferred format; position 1 is RGB32. Sound has a
// single type, so its position is ignored.
void FrameDecoder::OutputType(int position, CMediaType* type) const
{
    if (m_impl->video)
        ffmpeg::MakeVideoType(position == 0 ? MEDIASUBTYPE_I420 : MEDIASUBTYPE_RGB32, m_impl->width, m_impl->height,
                              m_impl->frameTime, type);
    else
        ffmpeg::MakePcmType(m_impl->rate, m_impl->channels, type);
}

HRESULT FrameDecoder::SetOutputType(const AM_MEDIA_TYPE& type)
{
    for (int position = 0; position < OutputTypeCount(); ++position) {
        CMediaType offered;
        OutputType(position, &offered);
        if (offered == CMediaType(type)) {
            m_impl->outputSubtype = type.subtype;
            m_impl->scale.reset();
            return S_OK;
        }
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// Video is sized for RGB32, the larger of the two formats, so the buffer fits whichever is chosen.
// For sound, 44100 Hz stereo gives 176400 bytes, while 8000 Hz mono would give 16000 and is raised
// to 65536.
LONG FrameDecoder::OutputSize() const
{
    if (m_impl->video)
        return m_impl->width * m_impl->height * 4;
    // A second of sound is more than any decoder gives at once.
    return std::max(m_impl->rate * m_impl->channels * 2, 65536);
}

// Null data marks the end of the stream and makes the decoder give out the frames it still holds.
// S_FALSE means the block was not taken: either frames must be received first and the same block
// sent again, or the decoder has already been told of the end.
HRESULT FrameDecoder::Send(const BYTE* data, LONG length, bool hasStart, REFERENCE_TIME start)
{
    AVCodecContext* codec = m_impl->codec.get();
    if (!codec)
        return E_UNEXPECTED;
    int result = 0;
    if (!data) {
        result = avcodec_send_packet(codec, nullptr);
    } else {
        AVPacket* packet = m_impl->packet.get();
        // The packet gets its own padded copy, so the caller's buffer is free again on return and
        // the decoder can read past the data's end.
        if (av_new_packet(packet, length) < 0)
            return E_OUTOFMEMORY;
        std::copy_n(data, length, packet->data);
        packet->pts = hasStart ? start : AV_NOPTS_VALUE;
        result = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return S_FALSE;
    // A damaged block is skipped, as players do.
    return S_OK;
}

// S_FALSE means there is no frame now: the decoder wants more input or is fully drained. On
// success out carries the times and the number of bytes written.
HRESULT FrameDecoder::Receive(BYTE* buffer, LONG size, DecodedFrame& out)
{
    AVCodecContext* codec = m_impl->codec.get();
    if (!codec)
        return E_UNEXPECTED;
    AVFrame* frame = m_impl->frame.get();
    const int result = avcodec_receive_frame(codec, frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return S_FALSE;
    if (result < 0)
        return E_FAIL;
    // FFmpeg's best estimate fills in for frames whose own time is missing or unreliable. With no
    // estimate the start is 0.
    const std::int64_t pts = frame->best_effort_timestamp;
    out.start = pts == AV_NOPTS_VALUE ? 0 : pts;
    out.stop = 0;
    HRESULT hr;
    if (m_impl->video) {
        // The frame's own duration comes first, then the frame time of the media type. If neither
        // is known, stop stays 0.
        const REFERENCE_TIME duration = frame->pkt_duration > 0 ? frame->pkt_duration : m_impl->frameTime;
        if (duration > 0)
            out.stop = out.start + duration;
        hr = m_impl->WriteVideo(buffer, size, out);
    } else {
        // The length follows from the sample count: 1152 samples at 44100 Hz last 261224 units.
        if (frame->sample_rate > 0)
            out.stop = out.start + av_rescale(frame->nb_samples, UNITS, frame->sample_rate);
        hr = m_impl->WriteAudio(buffer, size, out);
    }
    av_frame_unref(frame);
    return hr;
}

// Needed before data from another position is sent. The resampler goes as well, since it can hold
// samples from before the jump that would sound after it; the next frame sets up a new one.
void FrameDecoder::Flush()
{
    if (m_impl->codec)
        avcodec_flush_buffers(m_impl->codec.get());
    m_impl->ForgetResampler();
}

} // namespace platform
