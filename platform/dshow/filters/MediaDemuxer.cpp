/*
 * Splits a media file into compressed packets with libavformat, whose streams are renumbered so
 * that callers see only those with a media type. Both ways of opening first have the movie's
 * sample tables admitted, then open the format context and end in Finish, which probes the streams
 * and builds the two index maps. Read and Seek then work on that context and convert between its
 * time bases and 100-ns units. With a byte reader, libavformat pulls its data through two
 * callbacks that share one position.
 */
#include "platform/dshow/filters/MediaDemuxer.h"

#include "platform/QuickTimeSampleTables.h"
#include "platform/dshow/filters/FFmpeg.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

} // namespace

struct MediaDemuxer::Impl {
    std::unique_ptr<AVFormatContext, ffmpeg::FormatContextFree> format;
    // Set only when a byte reader is used; a file opened by path has its I/O managed by
    // libavformat.
    AVIOContext* io = nullptr;
    ReadAt read;
    std::int64_t size = 0;
    std::int64_t position = 0;
    std::vector<int> streams;          // our index -> FFmpeg's
    std::vector<int> ours;             // FFmpeg's index -> ours, or -1
    std::vector<CMediaType> types;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    // The demultiplexer's index, for as long as it is kept.
    DecodeBudget::Charge indexCharge;

    ~Impl()
    {
        // The context goes first, since closing it may still touch the I/O object. The buffer is
        // freed through io because libavformat may have replaced the one first allocated.
        format.reset();
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // The reader has no position of its own, so it is kept here and moves on by the count really
    // read, which may be less than asked. A count of 0 has to become AVERROR_EOF, as libavformat
    // does not take 0 for the end.
    static int ReadPacket(void* opaque, uint8_t* buffer, int length)
    {
        auto* self = static_cast<Impl*>(opaque);
        const long got = self->read(self->position, buffer, length);
        if (got < 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        self->position += got;
        return static_cast<int>(got);
    }

    static int64_t SeekTo(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Impl*>(opaque);
        // AVSEEK_SIZE asks for the size and must not move the position.
        if (whence == AVSEEK_SIZE)
            return self->size;
        whence &= ~AVSEEK_FORCE;
        std::int64_t target = offset;
        if (whence == SEEK_CUR)
            target = self->position + offset;
        else if (whence == SEEK_END)
            target = self->size + offset;
        // The end itself is a valid target. With a size of 1000, SEEK_END and -100 give 900, while
        // SEEK_END and 1 are refused and the position stays.
        if (target < 0 || target > self->size)
            return AVERROR(EINVAL);
        self->position = target;
        return target;
    }

    HRESULT Finish()
    {
        if (avformat_find_stream_info(format.get(), nullptr) < 0)
            return VFW_E_UNKNOWN_FILE_TYPE;
        // For a video, a data and an audio stream where the data stream has no media type, ours
        // becomes {0, -1, 1} and streams {0, 2}.
        ours.assign(format->nb_streams, -1);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            AVStream* stream = format->streams[i];
            CMediaType type;
            if (!ffmpeg::MediaTypeFromParameters(*stream->codecpar, stream->avg_frame_rate, &type))
                continue;
            ours[i] = static_cast<int>(streams.size());
            streams.push_back(static_cast<int>(i));
            types.push_back(type);
        }
        return streams.empty() ? VFW_E_UNKNOWN_FILE_TYPE : S_OK;
    }
};

MediaDemuxer::MediaDemuxer() : m_impl(std::make_unique<Impl>()) {}

MediaDemuxer::~MediaDemuxer() = default;

HRESULT MediaDemuxer::Open(const std::string& path)
{
    // The demultiplexer believes every count of a movie's tables as it opens
    // the file: they are weighed against the data and the budget first.
    if (!QuickTimeSampleTables::Admit(path, m_impl->indexCharge))
        return VFW_E_UNKNOWN_FILE_TYPE;
    AVFormatContext* context = nullptr;
    const int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
    if (result < 0)
        return result == AVERROR(ENOENT) ? VFW_E_NOT_FOUND : VFW_E_UNKNOWN_FILE_TYPE;
    m_impl->format.reset(context);
    return m_impl->Finish();
}

HRESULT MediaDemuxer::Open(ReadAt read, std::int64_t size)
{
    // Both are stored before anything is read, because the table check and the callbacks depend on
    // them.
    m_impl->read = std::move(read);
    m_impl->size = size;
    if (!QuickTimeSampleTables::Admit(m_impl->read, size, m_impl->indexCharge))
        return VFW_E_UNKNOWN_FILE_TYPE;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return E_OUTOFMEMORY;
    // The callbacks get the Impl's address, which holds as long as the demuxer since the Impl
    // lives on the heap. From here the Impl's destructor frees the buffer; only a failed
    // allocation leaves that to this method.
    m_impl->io = avio_alloc_context(buffer, kIoBufferSize, 0, m_impl.get(), &Impl::ReadPacket, nullptr, &Impl::SeekTo);
    if (!m_impl->io) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return E_OUTOFMEMORY;
    context->pb = m_impl->io;
    // Tells libavformat that the I/O object belongs to the caller, so closing the context does not
    // close it too.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&context, nullptr, nullptr, nullptr) < 0)
        return VFW_E_UNKNOWN_FILE_TYPE; // avformat_open_input freed the context
    m_impl->format.reset(context);
    return m_impl->Finish();
}

int MediaDemuxer::StreamCount() const
{
    return static_cast<int>(m_impl->streams.size());
}

const CMediaType& MediaDemuxer::StreamType(int stream) const
{
    return m_impl->types[static_cast<std::size_t>(stream)];
}

bool MediaDemuxer::IsVideo(int stream) const
{
    return StreamType(stream).majortype == MEDIATYPE_Video;
}

REFERENCE_TIME MediaDemuxer::Duration() const
{
    const AVFormatContext* format = m_impl->format.get();
    if (!format || format->duration == AV_NOPTS_VALUE || format->duration < 0)
        return 0;
    // From microseconds to 100-ns units: 2,000,000 becomes 20,000,000, two seconds.
    return av_rescale_q(format->duration, AV_TIME_BASE_Q, ffmpeg::kReferenceBase);
}

HRESULT MediaDemuxer::Read(DemuxPacket& out)
{
    AVFormatContext* format = m_impl->format.get();
    AVPacket* packet = m_impl->packet.get();
    for (;;) {
        const int result = av_read_frame(format, packet);
        if (result == AVERROR_EOF)
            return S_FALSE;
        // A read that fails once the input has reached its end counts as the end of the stream,
        // not as a bad file.
        if (result < 0)
            return avio_feof(format->pb) ? S_FALSE : E_FAIL;
        const int index = packet->stream_index;
        // Packets of streams left out are dropped here, as are those of a stream that turned up
        // after Finish sized the map.
        if (index < 0 || static_cast<unsigned>(index) >= m_impl->ours.size() || m_impl->ours[static_cast<std::size_t>(index)] < 0) {
            av_packet_unref(packet);
            continue;
        }
        const AVStream* stream = format->streams[index];
        out.stream = m_impl->ours[static_cast<std::size_t>(index)];
        out.data.assign(packet->data, packet->data + packet->size);
        // Times count from the stream's own start. With a time base of 1/90000, a start_time of
        // 9000 and a pts of 99000, start is 90000 ticks or 10,000,000; a duration of 3000 puts
        // stop at 10,333,333.
        const std::int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        // Without a presentation time the decoding time stands in; with neither, hasStart is false
        // and both times are 0.
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        out.hasStart = pts != AV_NOPTS_VALUE;
        out.start = out.hasStart ? av_rescale_q(pts - origin, stream->time_base, ffmpeg::kReferenceBase) : 0;
        out.stop = out.hasStart && packet->duration > 0
            ? out.start + av_rescale_q(packet->duration, stream->time_base, ffmpeg::kReferenceBase)
            : 0;
        out.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet);
        return S_OK;
    }
}

HRESULT MediaDemuxer::Seek(REFERENCE_TIME position)
{
    AVFormatContext* format = m_impl->format.get();
    if (!format)
        return E_UNEXPECTED;
    // libavformat seeks in the file's own timestamps, so its start time is added back: position
    // 20,000,000 with a start_time of 100,000 gives 2,100,000 microseconds. Stream -1 lets it
    // choose the stream and read the target in that unit.
    const std::int64_t target = av_rescale_q(position, ffmpeg::kReferenceBase, AV_TIME_BASE_Q)
        + (format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time);
    if (av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        return E_FAIL;
    return S_OK;
}

} // namespace platform
