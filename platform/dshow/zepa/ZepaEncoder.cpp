/*
 * Turns planar 4:2:0 pictures into MPEG-4 Part 2 packets with libavcodec, inside a DirectShow
 * transform filter. The input type and the settings record decide the output type; Open fixes both
 * into a Codec when streaming starts or, if there is none, at the next sample. Receive copies or
 * scales a picture into the Codec's frame, numbers it and sends it to the encoder, and
 * DeliverPackets passes the results downstream. End of stream drains the encoder, while a flush
 * discards it. m_settingsLock guards the record, not the Codec.
 */
#include "platform/dshow/zepa/ZepaEncoder.h"

#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/filters/FFmpeg.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The encoder's own default when the record names no bit rate.
constexpr std::int32_t kDefaultBitrate = 780000;

} // namespace

// One run of the encoder.
struct ZepaEncoder::Codec {
    // The first pass's statistics for the second; the codec reads them but
    // leaves them to us, so they outlive the context (declared first).
    std::string statsIn;
    ffmpeg::CodecContextPtr context;
    ffmpeg::FramePtr frame{av_frame_alloc()};
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    // Null when input and output sizes agree; Receive then copies the planes instead of scaling.
    ffmpeg::ScalePtr scale;
    int inWidth = 0;
    int inHeight = 0;
    // In 100 ns units; 0 when the input type names no rate, and 1/25 s is then used.
    REFERENCE_TIME frameTime = 0;
    // The number of the last picture sent. It starts at -1 so that a first picture without a time
    // gets 0.
    std::int64_t lastPts = -1;
    std::string statsPath; // the first pass writes its statistics here
};

ZepaEncoder::ZepaEncoder() : CTransformFilter(CLSID_ZepaEncoder) {}

ZepaEncoder::~ZepaEncoder() = default;

HRESULT ZepaEncoder::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IZepaEncoderSettings)
        return GetInterface(static_cast<IZepaEncoderSettings*>(this), object);
    return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT ZepaEncoder::GetSettingsSize(ULONG* size)
{
    if (!size)
        return E_POINTER;
    *size = kVideoEncoderRecordSize;
    return S_OK;
}

// No length is passed, so the caller's buffer must hold the whole record, as GetSettingsSize
// reports it.
HRESULT ZepaEncoder::GetSettings(BYTE* record)
{
    if (!record)
        return E_POINTER;
    const std::lock_guard guard(m_settingsLock);
    std::memcpy(record, m_record.data(), m_record.size());
    return S_OK;
}

// An encoder already open keeps the copy Open took, so bit rate, quality and pass changes wait for
// the next Open. OutputSize reads the record directly, so a new size shows in the offered type at
// once.
HRESULT ZepaEncoder::SetSettings(const BYTE* record)
{
    if (!record)
        return E_POINTER;
    const std::lock_guard guard(m_settingsLock);
    std::memcpy(m_record.data(), record, m_record.size());
    return S_OK;
}

// Fails until the input is connected. A record size outside 16 to 8192 is ignored in favour of the
// input's, and an odd one is rounded down, 641 to 640, because 4:2:0 chroma is halved both ways.
// It takes m_settingsLock, which is not recursive, so callers must not hold it.
bool ZepaEncoder::OutputSize(int* width, int* height)
{
    BITMAPINFOHEADER header;
    if (!m_input->IsConnected() || !GetVideoHeader(m_input->CurrentMediaType(), &header))
        return false;
    *width = header.biWidth;
    *height = std::abs(header.biHeight);
    const std::lock_guard guard(m_settingsLock);
    if (GetRecordInt(m_record, VideoEncoderField::kResize) != 0) {
        const std::int32_t w = GetRecordInt(m_record, VideoEncoderField::kOutputWidth);
        const std::int32_t h = GetRecordInt(m_record, VideoEncoderField::kOutputHeight);
        if (w >= 16 && h >= 16 && w <= 8192 && h <= 8192) {
            *width = w & ~1;
            *height = h & ~1;
        }
    }
    return true;
}

HRESULT ZepaEncoder::CheckInputType(const CMediaType* in)
{
    BITMAPINFOHEADER header;
    if (!(in->majortype == MEDIATYPE_Video) || !(in->subtype == MEDIASUBTYPE_I420) || !GetVideoHeader(*in, &header))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A negative height marks a top-down picture; only its magnitude counts here.
    const LONG height = std::abs(header.biHeight);
    if (header.biWidth < 16 || height < 16 || header.biWidth > 8192 || height > 8192 || (header.biWidth & 1)
        || (height & 1))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Offers a single type, at position 0, and only while the input is connected. It is built afresh
// from the current input type and record on each call.
HRESULT ZepaEncoder::GetMediaType(int position, CMediaType* type)
{
    int width = 0;
    int height = 0;
    if (position != 0 || !OutputSize(&width, &height))
        return VFW_S_NO_MORE_ITEMS;
    REFERENCE_TIME frameTime = 0;
    BITMAPINFOHEADER header;
    (void)GetVideoHeader(m_input->CurrentMediaType(), &header, &frameTime);
    *type = CMediaType(MEDIATYPE_Video);
    type->SetSubtype(MEDIASUBTYPE_ZEPA);
    type->SetFormatType(FORMAT_VideoInfo);
    type->SetTemporalCompression(true);
    type->SetVariableSize();
    VIDEOINFOHEADER info{};
    info.AvgTimePerFrame = frameTime;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = MakeFourCC('z', 'e', 'p', 'a');
    // The size of an uncompressed 24-bit picture, 921600 for 640 by 480. The limit of 8192 a side
    // keeps the product within an int.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 3);
    return type->SetFormat(&info, sizeof info) ? S_OK : E_OUTOFMEMORY;
}

// The output must equal the type GetMediaType would build now, so one obtained before a resize
// change is refused. The input argument is unused; the connected type counts.
HRESULT ZepaEncoder::CheckTransform(const CMediaType*, const CMediaType* out)
{
    CMediaType wanted;
    if (GetMediaType(0, &wanted) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return wanted == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ZepaEncoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    int width = 0;
    int height = 0;
    if (!OutputSize(&width, &height))
        return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES wanted = *request;
    wanted.cBuffers = std::max<LONG>(wanted.cBuffers, 4);
    // One raw 4:2:0 picture plus 64 KiB of headroom: 460800 + 65536 = 526336 for 640 by 480.
    // DeliverPackets fails on a packet larger than its buffer. A larger request is kept.
    wanted.cbBuffer = std::max<LONG>(wanted.cbBuffer, width * height * 3 / 2 + 65536);
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(&wanted, &actual);
}

// Builds everything in a local Codec and stores it in m_codec only at the end, so any failing
// return frees the partial set-up and leaves m_codec as it was.
HRESULT ZepaEncoder::Open()
{
    auto codec = std::make_unique<Codec>();
    int width = 0;
    int height = 0;
    BITMAPINFOHEADER header;
    if (!OutputSize(&width, &height) || !GetVideoHeader(m_input->CurrentMediaType(), &header, &codec->frameTime))
        return E_UNEXPECTED;
    codec->inWidth = header.biWidth;
    codec->inHeight = std::abs(header.biHeight);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return E_FAIL;
    codec->context.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* context = codec->context.get();
    if (!context)
        return E_OUTOFMEMORY;
    // Works from a copy, so the lock is not held while files are read and the encoder opens.
    VideoEncoderRecord record;
    {
        const std::lock_guard guard(m_settingsLock);
        record = m_record;
    }
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->codec_tag = MakeFourCC('z', 'e', 'p', 'a');
    if (codec->frameTime > 0) {
        // The frame time over ten million, reduced: 400000 becomes 1/25. The limit of 65535 is
        // there because MPEG-4 Part 2 stores its clock rate in 16 bits and the encoder refuses a
        // larger denominator.
        context->time_base = av_make_q(static_cast<int>(codec->frameTime), static_cast<int>(UNITS));
        av_reduce(&context->time_base.num, &context->time_base.den, context->time_base.num, context->time_base.den,
                  65535);
    } else {
        context->time_base = AVRational{1, 25};
    }
    const std::int32_t bitrate = GetRecordInt(record, VideoEncoderField::kBitrate);
    context->bit_rate = bitrate > 0 ? bitrate : kDefaultBitrate;
    context->gop_size = 12;
    // Without B-frames packets leave in the order the pictures came in, so their times rise
    // downstream.
    context->max_b_frames = 0;
    // Zero lets libavcodec choose the number of threads.
    context->thread_count = 0;
    switch (GetRecordInt(record, VideoEncoderField::kQuality)) {
    case 1: // fast
        context->mb_decision = FF_MB_DECISION_SIMPLE;
        context->me_cmp = FF_CMP_SAD;
        break;
    case 64: // high
        context->mb_decision = FF_MB_DECISION_RD;
        context->trellis = 1;
        context->flags |= AV_CODEC_FLAG_4MV;
        break;
    default: // normal
        context->mb_decision = FF_MB_DECISION_BITS;
        break;
    }
    // Any other value means a single pass without a log.
    const std::int32_t pass = GetRecordInt(record, VideoEncoderField::kPassMode);
    if (pass == 2 || pass == 3) {
        // The record may itself hold the offset of the log path. It is used only when it lies
        // above 0 and below kLogPathEnd; otherwise the fixed kLogPath applies. The sign is tested
        // before the cast, which would turn a negative into a huge offset.
        const std::int32_t slot = GetRecordInt(record, VideoEncoderField::kLogPathSlot1);
        const std::size_t offset = slot > 0 && static_cast<std::size_t>(slot) < VideoEncoderField::kLogPathEnd
            ? static_cast<std::size_t>(slot)
            : VideoEncoderField::kLogPath;
        const std::string path = GetRecordText(record, offset, VideoEncoderField::kLogPathEnd);
        if (path.empty())
            return E_FAIL;
        if (pass == 2) {
            context->flags |= AV_CODEC_FLAG_PASS1;
            // A path set here is also what tells DeliverPackets to write statistics.
            codec->statsPath = path;
            std::ofstream(path, std::ios::trunc); // start the log empty
        } else {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            codec->statsIn = text.str();
            // Covers a missing log as well as an empty one: the second pass has nothing to plan
            // from, so opening fails.
            if (codec->statsIn.empty())
                return E_FAIL;
            // Points into statsIn, which must not be changed while the context lives. Moving the
            // unique_ptr later leaves the string where it is.
            context->stats_in = codec->statsIn.data();
            context->flags |= AV_CODEC_FLAG_PASS2;
        }
    }
    // The fields above have to be set before this call, which reads them to configure the encoder.
    if (avcodec_open2(context, encoder, nullptr) < 0)
        return E_FAIL;
    if (codec->inWidth != width || codec->inHeight != height) {
        codec->scale.reset(sws_getContext(codec->inWidth, codec->inHeight, AV_PIX_FMT_YUV420P, width, height,
                                          AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!codec->scale)
            return E_FAIL;
    }
    AVFrame* frame = codec->frame.get();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // Uses the format and size just set to allocate the planes; 0 lets the library choose the
    // alignment.
    if (av_frame_get_buffer(frame, 0) < 0)
        return E_OUTOFMEMORY;
    m_codec = std::move(codec);
    return S_OK;
}

// Opening here makes set-up errors, such as an absent log, fail the start rather than the first
// sample.
HRESULT ZepaEncoder::StartStreaming()
{
    return Open();
}

HRESULT ZepaEncoder::StopStreaming()
{
    m_codec.reset();
    return S_OK;
}

// Needs an open m_codec. It delivers until the encoder wants more input or is fully drained, and
// both count as success.
HRESULT ZepaEncoder::DeliverPackets()
{
    AVCodecContext* context = m_codec->context.get();
    AVPacket* packet = m_codec->packet.get();
    for (;;) {
        const int result = avcodec_receive_packet(context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return S_OK;
        if (result < 0)
            return E_FAIL;
        // stats_out holds the statistics of the latest picture, so it is appended before the next
        // packet is fetched.
        if (!m_codec->statsPath.empty() && context->stats_out)
            std::ofstream(m_codec->statsPath, std::ios::app) << context->stats_out;
        IMediaSample* out = nullptr;
        HRESULT hr = m_output->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            av_packet_unref(packet);
            return hr;
        }
        BYTE* buffer = nullptr;
        out->GetPointer(&buffer);
        // Checked before copying, since the buffer has the size the allocator settled on, not
        // necessarily the one asked for.
        if (packet->size > out->GetSize()) {
            out->Release();
            av_packet_unref(packet);
            return E_FAIL;
        }
        std::memcpy(buffer, packet->data, static_cast<std::size_t>(packet->size));
        out->SetActualDataLength(packet->size);
        // Must match the unit Receive divides by. With 400000 per picture, number 3 runs from
        // 1200000 to 1600000, so output times fall on the frame grid.
        const REFERENCE_TIME frame = m_codec->frameTime > 0 ? m_codec->frameTime : UNITS / 25;
        REFERENCE_TIME start = packet->pts * frame;
        REFERENCE_TIME stop = start + frame;
        out->SetTime(&start, &stop);
        out->SetSyncPoint((packet->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(packet);
        hr = m_output->Deliver(out);
        out->Release();
        // S_FALSE also stops the loop and goes back to the caller, so a refusal downstream is not
        // taken for success.
        if (hr != S_OK)
            return hr;
    }
}

HRESULT ZepaEncoder::Receive(IMediaSample* sample)
{
    // The Codec is gone after an end of stream or a flush, so the next sample opens a new one.
    if (!m_codec) {
        const HRESULT hr = Open();
        if (FAILED(hr))
            return hr;
    }
    Codec& codec = *m_codec;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int w = codec.inWidth;
    const int h = codec.inHeight;
    // A full picture takes w * h * 3 / 2 bytes, 460800 for 640 by 480. A shorter sample is refused
    // before the planes are read.
    if (sample->GetActualDataLength() < w * h * 3 / 2)
        return E_INVALIDARG;
    // Y, then U, then V, without row padding: for 640 by 480, U starts at 307200 and V at 384000.
    const uint8_t* planes[4] = {data, data + w * h, data + w * h + (w / 2) * (h / 2), nullptr};
    const int strides[4] = {w, w / 2, w / 2, 0};
    AVFrame* frame = codec.frame.get();
    // The encoder may still hold the buffer of the last picture; this gives the frame a new one in
    // that case, so that picture is not overwritten.
    if (av_frame_make_writable(frame) < 0)
        return E_OUTOFMEMORY;
    if (codec.scale)
        sws_scale(codec.scale.get(), planes, strides, 0, h, frame->data, frame->linesize);
    else
        av_image_copy(frame->data, frame->linesize, planes, strides, AV_PIX_FMT_YUV420P, w, h);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const REFERENCE_TIME frameTime = codec.frameTime > 0 ? codec.frameTime : UNITS / 25;
    // The nearest frame number: a start of 1210000 at 400000 per frame gives 3. A sample without a
    // time follows the last one. Should the next sample also round to 3, it becomes 4.
    std::int64_t pts = SUCCEEDED(sample->GetTime(&start, &stop)) ? std::llround(static_cast<double>(start) / static_cast<double>(frameTime))
                                                                  : codec.lastPts + 1;
    // The encoder needs rising times.
    if (pts <= codec.lastPts)
        pts = codec.lastPts + 1;
    codec.lastPts = pts;
    frame->pts = pts;
    if (avcodec_send_frame(codec.context.get(), frame) < 0)
        return E_FAIL;
    return DeliverPackets();
}

// A null frame makes the encoder give up what it still holds, which must go out before the end is
// passed on. Errors are ignored so that the end still reaches downstream. A drained encoder takes
// no more frames.
HRESULT ZepaEncoder::EndOfStream()
{
    if (m_codec) {
        (void)avcodec_send_frame(m_codec->context.get(), nullptr);
        (void)DeliverPackets();
        m_codec.reset(); // a run after this starts a new stream
    }
    return CTransformFilter::EndOfStream();
}

// Unlike EndOfStream this does not drain: packets still in the encoder are dropped, and the next
// Receive opens a new one, numbered from -1 again.
HRESULT ZepaEncoder::EndFlush()
{
    // A fresh encoder after a seek: nothing from before it is kept.
    m_codec.reset();
    return CTransformFilter::EndFlush();
}

HRESULT CreateZepaEncoderFilter(IBaseFilter** filter)
{
    return MakeFilter<ZepaEncoder>(filter);
}

} // namespace platform
