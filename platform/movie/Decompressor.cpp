/*
 * Decodes compressed video frames with libavcodec and draws them into the caller's ARGB buffer.
 * Begin opens the decoder and allocates a padded scratch picture; each DecompressFrame copies its
 * data into a packet, drains the decoder, scales what comes out into the scratch picture and
 * copies the rows to the target. Decoder state carries over between calls, so frames have to
 * arrive in decode order, and the target must outlive the object.
 */
#include "platform/movie/Decompressor.h"

#include "platform/movie/MovieMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace platform::movie {

struct Decompressor::Codec {
    AVCodecContext* context = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::uint8_t* target = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    // What swscale draws into: its rows padded to the alignment it writes
    // in, since some of its conversions write past a row's last pixel (one
    // byte into ARGB from 24-bit RGB, whole vectors from YUV).
    std::uint8_t* scaled[4] = {};
    int scaledStrides[4] = {};
    ~Codec()
    {
        // The scratch picture is a single allocation starting at its first plane. These calls all
        // accept null, so Begin can return at any stage and leave the cleanup to this destructor.
        av_freep(&scaled[0]);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scale);
        avcodec_free_context(&context);
    }
};

Decompressor::Decompressor() : m_codec(std::make_unique<Codec>()) {}

// Defined here because unique_ptr needs the complete Codec to delete it, and the header only
// declares it.
Decompressor::~Decompressor() = default;

std::unique_ptr<Decompressor> Decompressor::Begin(const MovieMedia& media, std::uint8_t* argb, int width, int height,
                                                  int rowBytes)
{
    if (!argb || width <= 0 || height <= 0 || rowBytes < width * 4)
        return nullptr;
    std::unique_ptr<Decompressor> decompressor(new Decompressor());
    Codec& codec = *decompressor->m_codec;
    const AVCodec* decoder = avcodec_find_decoder(media.Parameters()->codec_id);
    if (!decoder)
        return nullptr;
    codec.context = avcodec_alloc_context3(decoder);
    codec.frame = av_frame_alloc();
    codec.packet = av_packet_alloc();
    if (!codec.context || !codec.frame || !codec.packet
        || avcodec_parameters_to_context(codec.context, media.Parameters()) < 0)
        return nullptr;
    // One thread: each frame handed in comes out at once (frame threads hold some back).
    codec.context->thread_count = 1;
    if (avcodec_open2(codec.context, decoder, nullptr) < 0)
        return nullptr;
    // Rows are padded to a multiple of 64 bytes: a width of 100 takes 400 bytes of pixels in a
    // 448-byte row.
    if (av_image_alloc(codec.scaled, codec.scaledStrides, width, height, AV_PIX_FMT_ARGB, 64) < 0)
        return nullptr;
    codec.target = argb;
    codec.width = width;
    codec.height = height;
    codec.rowBytes = rowBytes;
    return decompressor;
}

bool Decompressor::DecompressFrame(const std::uint8_t* data, std::size_t bytes)
{
    Codec& codec = *m_codec;
    // Counted before anything can fail, so a call that returns false counts too.
    ++m_frames;
    av_packet_unref(codec.packet);
    // Allocates the zeroed padding that decoders may read past the data, which the caller's buffer
    // need not have.
    if (av_new_packet(codec.packet, static_cast<int>(bytes)) < 0)
        return false;
    std::memcpy(codec.packet->data, data, bytes);
    if (avcodec_send_packet(codec.context, codec.packet) < 0)
        return false;
    for (;;) {
        const int received = avcodec_receive_frame(codec.context, codec.frame);
        // The decoder wants more input. This is success even if no frame came out, in which case
        // the target is untouched; if several did, the last one remains.
        if (received == AVERROR(EAGAIN))
            return true;
        if (received < 0)
            return false;
        // Reuses the scaler while size and format stay the same and replaces it when the stream
        // changes them, so the returned pointer must be stored back.
        codec.scale = sws_getCachedContext(codec.scale, codec.frame->width, codec.frame->height,
                                           static_cast<AVPixelFormat>(codec.frame->format), codec.width, codec.height,
                                           AV_PIX_FMT_ARGB, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!codec.scale)
            return false;
        const int rows = sws_scale(codec.scale, codec.frame->data, codec.frame->linesize, 0, codec.frame->height,
                                   codec.scaled, codec.scaledStrides);
        av_frame_unref(codec.frame);
        if (rows <= 0)
            return false;
        // Only the picture's own bytes reach the caller's buffer.
        const auto pictureBytes = static_cast<std::size_t>(codec.width) * 4;
        // Source and target rows have different strides, so they are copied one by one.
        for (int y = 0; y < codec.height; ++y)
            std::memcpy(codec.target + static_cast<std::ptrdiff_t>(y) * codec.rowBytes,
                        codec.scaled[0] + static_cast<std::ptrdiff_t>(y) * codec.scaledStrides[0], pictureBytes);
    }
}

} // namespace platform::movie
