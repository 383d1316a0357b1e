/*
 * Decodes a sound track and hands it out as interleaved PCM in whole frames. FillBuffer is the
 * loop: it copies from m_pending first, then lets ConvertNextFrame refill that from the decoder,
 * and asks the fill function for input only when the decoder has nothing more to give. After the
 * last input the decoder is drained, and the fill function is not called again.
 */
#include "platform/movie/SoundConverter.h"

#include "platform/movie/MovieMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace platform::movie {

struct SoundConverter::Codec {
    AVCodecContext* context = nullptr;
    SwrContext* resample = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
    int channels = 0;
    // The FFmpeg free functions accept pointers that are still null, so a codec that Open
    // abandoned halfway is released here too.
    ~Codec()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&resample);
        avcodec_free_context(&context);
    }
};

SoundConverter::SoundConverter() : m_codec(std::make_unique<Codec>()) {}

SoundConverter::~SoundConverter() = default;

std::unique_ptr<SoundConverter> SoundConverter::Open(const MovieMedia& media)
{
    std::unique_ptr<SoundConverter> converter(new SoundConverter());
    Codec& codec = *converter->m_codec;
    const AVCodec* decoder = avcodec_find_decoder(media.Parameters()->codec_id);
    if (!decoder || media.Channels() <= 0)
        return nullptr;
    codec.context = avcodec_alloc_context3(decoder);
    codec.frame = av_frame_alloc();
    codec.packet = av_packet_alloc();
    if (!codec.context || !codec.frame || !codec.packet
        || avcodec_parameters_to_context(codec.context, media.Parameters()) < 0)
        return nullptr;
    codec.context->thread_count = 1;
    if (avcodec_open2(codec.context, decoder, nullptr) < 0)
        return nullptr;
    codec.channels = media.Channels();
    codec.outFormat = media.SampleBits() == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    // Bytes of one sample across the channels: stereo at 16 bits gives 2 * (16 / 8) = 4.
    converter->m_frameBytes = static_cast<std::size_t>(codec.channels * (media.SampleBits() / 8));
    return converter;
}

// False with `failed` untouched means that the decoder wants another packet or is fully drained;
// FillBuffer tells the two apart by m_inputEnded.
bool SoundConverter::ConvertNextFrame(bool* failed)
{
    Codec& codec = *m_codec;
    const int received = avcodec_receive_frame(codec.context, codec.frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return false;
    if (received < 0) {
        *failed = true;
        return false;
    }
    if (!codec.resample) {
        // Set up on the first frame: only the decoder knows its output format.
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, codec.channels);
        // Input and output rates are the same, so only the sample format and channel layout
        // change. The output formats are packed, not planar, which is why one target pointer is
        // enough below.
        const int made = swr_alloc_set_opts2(&codec.resample, &layout, codec.outFormat, codec.frame->sample_rate,
                                             &codec.frame->ch_layout, static_cast<AVSampleFormat>(codec.frame->format),
                                             codec.frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (made < 0 || swr_init(codec.resample) < 0) {
            *failed = true;
            return false;
        }
    }
    // An upper bound, not the exact count: m_pending is grown to this size for the conversion and
    // cut back afterwards to what was really written.
    const int room = swr_get_out_samples(codec.resample, codec.frame->nb_samples);
    // FillBuffer calls this only after copying out everything pending, so `kept` is 0 there and
    // the erase just empties the buffer.
    const std::size_t kept = m_pending.size() - m_pendingRead;
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingRead));
    m_pendingRead = 0;
    m_pending.resize(kept + static_cast<std::size_t>(std::max(room, 0)) * m_frameBytes);
    std::uint8_t* target = m_pending.data() + kept;
    const int converted = swr_convert(codec.resample, &target, room,
                                      const_cast<const std::uint8_t**>(codec.frame->extended_data),
                                      codec.frame->nb_samples);
    av_frame_unref(codec.frame);
    if (converted < 0) {
        *failed = true;
        return false;
    }
    m_pending.resize(kept + static_cast<std::size_t>(converted) * m_frameBytes);
    return true;
}

bool SoundConverter::FillBuffer(const Fill& fill, std::uint8_t* out, std::size_t capacity, std::size_t* bytes,
                                std::int64_t* frames)
{
    Codec& codec = *m_codec;
    // Rounded down to whole frames: 1023 bytes at 4 bytes a frame give 255 frames, or 1020 bytes.
    // A capacity below one frame yields zero frames without asking for input.
    const std::size_t wanted = capacity / m_frameBytes * m_frameBytes;
    std::size_t written = 0;
    while (written < wanted) {
        if (m_pendingRead < m_pending.size()) {
            const std::size_t take = std::min(wanted - written, m_pending.size() - m_pendingRead);
            std::memcpy(out + written, m_pending.data() + m_pendingRead, take);
            m_pendingRead += take;
            written += take;
            continue;
        }
        bool failed = false;
        if (ConvertNextFrame(&failed))
            continue;
        // On failure the caller's byte and frame counts are not set, though part of the output may
        // already be written.
        if (failed)
            return false;
        if (m_inputEnded)
            break;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (!fill(&data, &size)) {
            m_inputEnded = true;
            (void)avcodec_send_packet(codec.context, nullptr); // drain
            // The null packet puts the decoder into draining, so the loop goes round again to
            // collect the frames it still holds. Only when those are gone does the m_inputEnded
            // test end the loop.
            continue;
        }
        av_packet_unref(codec.packet);
        // The input is copied into a packet of our own, which has the zeroed padding that FFmpeg
        // decoders need behind the data.
        if (av_new_packet(codec.packet, static_cast<int>(size)) < 0)
            return false;
        std::memcpy(codec.packet->data, data, size);
        const int sent = avcodec_send_packet(codec.context, codec.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return false;
    }
    *bytes = written;
    *frames = static_cast<std::int64_t>(written / m_frameBytes);
    return true;
}

} // namespace platform::movie
