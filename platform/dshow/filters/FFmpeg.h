#pragma once

// The one header of the layer that includes FFmpeg; only the .cpp files of
// the system filters and the codec modules include it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/dshow/MediaType.h"

#include <cstdint>
#include <memory>

namespace platform::ffmpeg {

// 100-ns units, the time base of samples.
inline constexpr AVRational kReferenceBase = {1, 10000000};

struct FormatContextFree {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFree>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleFree>;

// The media type of a demultiplexed stream: the codec as a four-character
// code (video) or a wave format tag (audio), with its set-up bytes after the
// fixed header. False for a stream no such type names.
bool MediaTypeFromParameters(const AVCodecParameters& parameters, AVRational frameRate, CMediaType* type);
// The reverse: codec id, sizes, rates and set-up bytes of a compressed type.
// `overrideId` names the codec when the code is one of ours ('zepa').
bool ParametersFromMediaType(const AM_MEDIA_TYPE& type, AVCodecParameters* parameters,
                             AVCodecID overrideId = AV_CODEC_ID_NONE);

// Uncompressed output types: 4:2:0 planar video, bottom-up RGB32 video and
// interleaved 16-bit PCM.
void MakeVideoType(const GUID& subtype, int width, int height, REFERENCE_TIME avgTimePerFrame, CMediaType* type);
void MakePcmType(int rate, int channels, CMediaType* type);

// A new stream of an output file for a compressed type, in the time base of
// its frames (video) or samples (sound); its index, or -1 when the type
// names no codec the file can hold ('zepa' is kept as MPEG-4 Part 2).
int AddStreamOfType(AVFormatContext* format, const AM_MEDIA_TYPE& type);
// The time of a stream's next packet in its time base: the sample's start
// (100-ns units, null when it has none), kept rising above `last`, which
// becomes it; the file's order is the order of arrival within a stream.
std::int64_t NextPacketTime(const REFERENCE_TIME* start, AVRational base, std::int64_t& last);

} // namespace platform::ffmpeg
