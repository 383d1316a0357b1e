/*
 * Translates stream descriptions both ways between FFmpeg's codec parameters and DirectShow media
 * types, and builds the types of uncompressed output. A demultiplexed stream goes from parameters
 * to a format block with its set-up bytes appended; a compressed type goes back to parameters for
 * a decoder or for a new stream of an output file. Both directions look codes up in FFmpeg's RIFF
 * tag tables, with H.264 handled ahead of the video table. The remaining functions give an output
 * file's streams their time base and keep packet times rising in it.
 */
#include "platform/dshow/filters/FFmpeg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform::ffmpeg {

namespace {

// Set-up bytes in a format block are bounded like everything from outside.
constexpr std::size_t kMaxExtraData = 1 << 20;

// The stream's own codec_tag is the last resort, used when the RIFF table has no entry for the
// codec. A result of 0 means there is no code at all, and the caller then refuses the stream.
DWORD VideoFourCC(const AVCodecParameters& parameters)
{
    if (parameters.codec_id == AV_CODEC_ID_H264)
        return MakeFourCC('H', '2', '6', '4');
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    const unsigned tag = av_codec_get_tag(tables, parameters.codec_id);
    if (tag)
        return tag;
    return parameters.codec_tag;
}

} // namespace

bool MediaTypeFromParameters(const AVCodecParameters& parameters, AVRational frameRate, CMediaType* type)
{
    // A null pointer or a negative size counts as no set-up bytes, so the unsigned size used below
    // can't wrap round.
    const std::size_t extra = parameters.extradata && parameters.extradata_size > 0
        ? static_cast<std::size_t>(parameters.extradata_size)
        : 0;
    if (extra > kMaxExtraData)
        return false;
    *type = CMediaType();
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
        const DWORD fourCC = VideoFourCC(parameters);
        // Later arithmetic relies on these checks: the width and height are turned into unsigned
        // values for the image size.
        if (!fourCC || parameters.width <= 0 || parameters.height <= 0)
            return false;
        type->SetType(MEDIATYPE_Video);
        type->SetSubtype(FourCCGuid(fourCC));
        type->SetFormatType(FORMAT_VideoInfo);
        type->SetTemporalCompression(true);
        type->SetVariableSize();
        // One block holds the fixed header with the set-up bytes directly behind it, so both sizes
        // must be known before it is allocated.
        BYTE* block = type->AllocFormatBuffer(static_cast<std::uint32_t>(sizeof(VIDEOINFOHEADER) + extra));
        if (!block)
            return false;
        VIDEOINFOHEADER info{};
        // The frame time is the inverted rate in 100-ns units: 25/1 gives 400000, and 30000/1001
        // gives 333667 after rounding. An unset rate leaves 0, which stands for unknown.
        if (frameRate.num > 0 && frameRate.den > 0)
            info.AvgTimePerFrame = av_rescale(UNITS, frameRate.den, frameRate.num);
        // The rate has 64 bits in FFmpeg and 32 here, so a larger one is held at the field's
        // maximum rather than wrapped.
        info.dwBitRate = static_cast<DWORD>(std::min<std::int64_t>(parameters.bit_rate, std::numeric_limits<DWORD>::max()));
        // biSize counts the set-up bytes too: with 30 of them it is 40 + 30 = 70.
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER) + static_cast<DWORD>(extra);
        info.bmiHeader.biWidth = parameters.width;
        info.bmiHeader.biHeight = parameters.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = fourCC;
        // The file names the sizes (both positive here): their product can
        // pass what the field holds, though never what 64 unsigned bits do.
        const std::uint64_t imageSize = std::uint64_t{static_cast<unsigned>(parameters.width)}
            * static_cast<unsigned>(parameters.height) * 3;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(std::min<std::uint64_t>(imageSize, std::numeric_limits<DWORD>::max()));
        std::memcpy(block, &info, sizeof info);
        if (extra)
            std::memcpy(block + sizeof info, parameters.extradata, extra);
        return true;
    }
    if (parameters.codec_type == AVMEDIA_TYPE_AUDIO) {
        const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
        const unsigned tag = av_codec_get_tag(tables, parameters.codec_id);
        const int channels = parameters.ch_layout.nb_channels;
        // wFormatTag and cbSize are 16-bit fields, so a larger tag or more set-up bytes would be
        // cut off and describe a different stream. Such a stream is refused instead.
        if (!tag || tag > 0xFFFF || channels <= 0 || parameters.sample_rate <= 0 || extra > 0xFFFF)
            return false;
        type->SetType(MEDIATYPE_Audio);
        type->SetSubtype(FourCCGuid(tag));
        type->SetFormatType(FORMAT_WaveFormatEx);
        // Only PCM has samples of one fixed size, that of a block; for compressed sound the size
        // is given as 0.
        type->SetSampleSize(tag == WAVE_FORMAT_PCM ? static_cast<std::uint32_t>(parameters.block_align) : 0);
        BYTE* block = type->AllocFormatBuffer(static_cast<std::uint32_t>(sizeof(WAVEFORMATEX) + extra));
        if (!block)
            return false;
        WAVEFORMATEX wave{};
        wave.wFormatTag = static_cast<WORD>(tag);
        wave.nChannels = static_cast<WORD>(channels);
        wave.nSamplesPerSec = static_cast<DWORD>(parameters.sample_rate);
        wave.nAvgBytesPerSec = static_cast<DWORD>(parameters.bit_rate / 8);
        // The block size is at least 1, so a reader of the format can divide by it.
        wave.nBlockAlign = static_cast<WORD>(parameters.block_align > 0 ? parameters.block_align : 1);
        wave.wBitsPerSample = static_cast<WORD>(parameters.bits_per_coded_sample);
        wave.cbSize = static_cast<WORD>(extra);
        std::memcpy(block, &wave, sizeof wave);
        if (extra)
            std::memcpy(block + sizeof wave, parameters.extradata, extra);
        return true;
    }
    return false;
}

// Refusals come before anything is written, so parameters stay untouched and the caller may try
// again with another codec id. The one exception is a failed allocation of the set-up bytes, which
// comes after the other fields are filled.
bool ParametersFromMediaType(const AM_MEDIA_TYPE& type, AVCodecParameters* parameters, AVCodecID overrideId)
{
    const BYTE* extra = nullptr;
    const std::size_t extraSize = GetFormatExtra(type, &extra);
    if (type.majortype == MEDIATYPE_Video) {
        BITMAPINFOHEADER header;
        DWORD fourCC = 0;
        if (!GetVideoHeader(type, &header) || !IsFourCCGuid(type.subtype, &fourCC))
            return false;
        AVCodecID id = overrideId;
        // An override wins over the code in the type. Without one, 'H264' and 'avc1' both mean
        // H.264 and other codes go through the RIFF table.
        if (id == AV_CODEC_ID_NONE)
            id = fourCC == MakeFourCC('H', '2', '6', '4') || fourCC == MakeFourCC('a', 'v', 'c', '1')
                ? AV_CODEC_ID_H264
                : [&] {
                      const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
                      return av_codec_get_id(tables, fourCC);
                  }();
        if (id == AV_CODEC_ID_NONE || header.biWidth <= 0 || header.biHeight == 0)
            return false;
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = id;
        parameters->codec_tag = fourCC;
        parameters->width = header.biWidth;
        // A negative height marks a top-down picture and says nothing about its size, so -480
        // becomes 480. Zero was refused above.
        parameters->height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    } else if (type.majortype == MEDIATYPE_Audio) {
        WAVEFORMATEX wave;
        if (!GetWaveFormat(type, &wave) || wave.nChannels == 0 || wave.nSamplesPerSec == 0)
            return false;
        AVCodecID id = overrideId;
        if (id == AV_CODEC_ID_NONE) {
            const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
            id = av_codec_get_id(tables, wave.wFormatTag);
        }
        if (id == AV_CODEC_ID_NONE)
            return false;
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = id;
        parameters->codec_tag = wave.wFormatTag;
        // The wave format gives only a number of channels, so the usual layout for that number is
        // assumed: 2 becomes stereo.
        av_channel_layout_default(&parameters->ch_layout, wave.nChannels);
        parameters->sample_rate = static_cast<int>(wave.nSamplesPerSec);
        parameters->block_align = wave.nBlockAlign;
        // Bytes per second become bits per second: 16000 gives 128000. The product is formed in 64
        // bits because it can pass 32.
        parameters->bit_rate = static_cast<std::int64_t>(wave.nAvgBytesPerSec) * 8;
        parameters->bits_per_coded_sample = wave.wBitsPerSample;
    } else {
        return false;
    }
    if (extraSize) {
        // Set-up bytes left from an earlier use are freed first, or they would leak.
        av_freep(&parameters->extradata);
        // FFmpeg's readers may run past the end of the data, so zeroed padding follows it. The
        // memory must come from FFmpeg's allocator because the owner of the parameters frees it
        // with FFmpeg's own function.
        parameters->extradata = static_cast<uint8_t*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!parameters->extradata)
            return false;
        std::memcpy(parameters->extradata, extra, extraSize);
        parameters->extradata_size = static_cast<int>(extraSize);
    }
    return true;
}

// Any subtype other than RGB32 is described as I420 with 12 bits per pixel. The sizes should be
// even, as 4:2:0 halves them for its colour planes.
void MakeVideoType(const GUID& subtype, int width, int height, REFERENCE_TIME avgTimePerFrame, CMediaType* type)
{
    *type = CMediaType(MEDIATYPE_Video);
    type->SetSubtype(subtype);
    type->SetFormatType(FORMAT_VideoInfo);
    const bool rgb = subtype == MEDIASUBTYPE_RGB32;
    // At 1280x720 this gives 3686400 bytes for RGB32 and 1382400 for I420.
    const auto size = static_cast<std::uint32_t>(rgb ? width * height * 4 : width * height * 3 / 2);
    type->SetSampleSize(size);
    VIDEOINFOHEADER info{};
    info.AvgTimePerFrame = avgTimePerFrame;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // RGB: positive, bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(rgb ? 32 : 12);
    info.bmiHeader.biCompression = rgb ? BI_RGB : MakeFourCC('I', '4', '2', '0');
    info.bmiHeader.biSizeImage = size;
    (void)type->SetFormat(&info, sizeof info);
}

// The fields follow from each other: 44100 Hz with 2 channels gives blocks of 4 bytes and 176400
// bytes per second.
void MakePcmType(int rate, int channels, CMediaType* type)
{
    *type = CMediaType(MEDIATYPE_Audio);
    type->SetSubtype(MEDIASUBTYPE_PCM);
    type->SetFormatType(FORMAT_WaveFormatEx);
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(channels);
    wave.nSamplesPerSec = static_cast<DWORD>(rate);
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = static_cast<WORD>(channels * 2);
    wave.nAvgBytesPerSec = static_cast<DWORD>(rate) * wave.nBlockAlign;
    type->SetSampleSize(wave.nBlockAlign);
    (void)type->SetFormat(&wave, sizeof wave);
}

int AddStreamOfType(AVFormatContext* format, const AM_MEDIA_TYPE& type)
{
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream)
        return -1;
    if (!ParametersFromMediaType(type, stream->codecpar) && !ParametersFromMediaType(type, stream->codecpar, AV_CODEC_ID_MPEG4))
        return -1;
    REFERENCE_TIME frame = 0;
    BITMAPINFOHEADER header;
    // The time base is the length of one frame in seconds: 400000 units of 100 ns become
    // 400000/10000000, reduced below to 1/25. Video with no known frame time gets 1/25 as well.
    // For sound it is one sample, and the rate can't be 0 here because such a type was refused
    // above.
    if (type.majortype == MEDIATYPE_Video)
        stream->time_base = GetVideoHeader(type, &header, &frame) && frame > 0
            ? AVRational{static_cast<int>(frame), static_cast<int>(UNITS)}
            : AVRational{1, 25};
    else
        stream->time_base = AVRational{1, stream->codecpar->sample_rate};
    av_reduce(&stream->time_base.num, &stream->time_base.den, stream->time_base.num, stream->time_base.den, INT32_MAX);
    return stream->index;
}

// The caller starts with last set to AV_NOPTS_VALUE and passes the same variable for every packet
// of the stream. In base 1/25 a start of 400000 gives 1; the same start again would give 1, so it
// is moved to 2; a packet without a start then gets 3. A first packet without a start gets 0.
std::int64_t NextPacketTime(const REFERENCE_TIME* start, AVRational base, std::int64_t& last)
{
    std::int64_t time = start ? av_rescale_q(*start, kReferenceBase, base) : AV_NOPTS_VALUE;
    if (time == AV_NOPTS_VALUE || (last != AV_NOPTS_VALUE && time <= last))
        time = last == AV_NOPTS_VALUE ? 0 : last + 1;
    last = time;
    return time;
}

} // namespace platform::ffmpeg
