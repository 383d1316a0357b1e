/*
 * Copies already compressed samples into an AVI or MP3 file through libavformat, without decoding
 * them. Open builds a Muxing with one stream and one optional bitstream filter per media type,
 * Write stamps each sample with a time and passes it to the muxer, by way of the filter when there
 * is one, and Finish writes the trailer. Close frees the Muxing and deletes the file unless the
 * trailer was written. A failed write sticks: later calls to Write and Finish return false.
 */
#include "platform/dshow/filters/StreamCopyWriter.h"

#include "platform/dshow/filters/FFmpeg.h"

extern "C" {
#include <libavcodec/bsf.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// av_bsf_free takes the address of a pointer and clears it; here that is only the parameter's own
// copy.
struct BitstreamFilterFree {
    void operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }
};
using BitstreamFilterPtr = std::unique_ptr<AVBSFContext, BitstreamFilterFree>;

// H.264 whose set-up bytes are a movie file's record (they start with
// version 1) is written with start codes, the only form AVI holds; null
// for any other stream.
BitstreamFilterPtr StartCodeFilter(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.codec_id != AV_CODEC_ID_H264 || parameters.extradata_size < 1 || parameters.extradata[0] != 1)
        return nullptr;
    const AVBitStreamFilter* kind = av_bsf_get_by_name("h264_mp4toannexb");
    AVBSFContext* made = nullptr;
    if (!kind || av_bsf_alloc(kind, &made) < 0)
        return nullptr;
    // Owned from here on, so the failing return below frees the half-made filter.
    BitstreamFilterPtr filter(made);
    // av_bsf_init reads par_in, so the parameters have to be copied in first.
    if (avcodec_parameters_copy(filter->par_in, &parameters) < 0 || av_bsf_init(filter.get()) < 0)
        return nullptr;
    return filter;
}

} // namespace

// The state of one file between Open and Close. lastTime and filters are both indexed by stream
// number.
struct StreamCopyWriter::Muxing {
    AVFormatContext* format = nullptr;
    std::vector<std::int64_t> lastTime;
    // A null entry means that stream's samples go to the muxer unchanged.
    std::vector<BitstreamFilterPtr> filters;
    bool failed = false;
    bool finished = false;

    // avformat_free_context does not close the file, so pb is closed first. After a good Finish pb
    // is already null and is not closed twice.
    ~Muxing()
    {
        if (!format)
            return;
        if (format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

StreamCopyWriter::StreamCopyWriter() = default;

StreamCopyWriter::~StreamCopyWriter()
{
    Close();
}

bool StreamCopyWriter::Open(const std::string& path, const std::vector<const AM_MEDIA_TYPE*>& types)
{
    Close();
    if (types.empty() || std::find(types.begin(), types.end(), nullptr) != types.end())
        return false;
    const bool video = std::any_of(types.begin(), types.end(),
                                   [](const AM_MEDIA_TYPE* type) { return type->majortype == MEDIATYPE_Video; });
    auto muxing = std::make_unique<Muxing>();
    if (avformat_alloc_output_context2(&muxing->format, nullptr, video ? "avi" : "mp3", nullptr) < 0
        || !muxing->format)
        return false;
    // Codes of our own ('zepa') are kept as they are.
    muxing->format->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    for (const AM_MEDIA_TYPE* type : types) {
        // Streams and filters are added in the order of the types, so a caller's stream number is
        // the position of its type.
        const int index = ffmpeg::AddStreamOfType(muxing->format, *type);
        if (index < 0)
            return false;
        AVStream& stream = *muxing->format->streams[index];
        muxing->filters.push_back(StartCodeFilter(stream));
        // The stream's set-up goes in line with its pictures instead.
        if (muxing->filters.back()) {
            // The filter keeps its own copy of these bytes in par_in, so they can go from the
            // stream. Pointer and size must be cleared together.
            av_freep(&stream.codecpar->extradata);
            stream.codecpar->extradata_size = 0;
        }
    }
    // This creates the file; the failures above happen before anything is on disk.
    if (avio_open(&muxing->format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    // Path and Muxing are set before the header is written, so that Close can remove the file if
    // the header fails.
    m_path = path;
    m_muxing = std::move(muxing);
    m_muxing->lastTime.assign(types.size(), AV_NOPTS_VALUE);
    if (avformat_write_header(m_muxing->format, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

bool StreamCopyWriter::Write(std::size_t stream, const BYTE* data, std::size_t length, const REFERENCE_TIME* start,
                             bool syncPoint)
{
    if (!m_muxing || m_muxing->failed || m_muxing->finished || stream >= m_muxing->lastTime.size())
        return false;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    // av_new_packet takes an int, so longer samples are refused before the cast. This failure also
    // ends all further writing to the file.
    if (!packet || length > static_cast<std::size_t>(INT32_MAX)
        || av_new_packet(packet.get(), static_cast<int>(length)) < 0) {
        m_muxing->failed = true;
        return false;
    }
    if (length > 0)
        std::memcpy(packet->data, data, length);
    packet->stream_index = static_cast<int>(stream);
    // The time base is read from the stream on each call, because avformat_write_header may have
    // replaced the one set earlier.
    packet->pts = packet->dts = ffmpeg::NextPacketTime(start, m_muxing->format->streams[stream]->time_base,
                                                       m_muxing->lastTime[stream]);
    if (syncPoint)
        packet->flags |= AV_PKT_FLAG_KEY;
    AVBSFContext* filter = m_muxing->filters[stream].get();
    if (!filter) {
        // The muxer takes over the packet's data and may hold it back to interleave the streams by
        // time.
        m_muxing->failed = av_interleaved_write_frame(m_muxing->format, packet.get()) < 0;
        return !m_muxing->failed;
    }
    // The filter's time base is the stream's, so its packets keep their times.
    if (av_bsf_send_packet(filter, packet.get()) < 0) {
        m_muxing->failed = true;
        return false;
    }
    // Sending moved the data into the filter, so the same packet can receive its output. One
    // sample may yield no packet or several, hence the loop, and each needs its stream number set
    // for the muxer.
    while (!m_muxing->failed && av_bsf_receive_packet(filter, packet.get()) == 0) {
        packet->stream_index = static_cast<int>(stream);
        m_muxing->failed = av_interleaved_write_frame(m_muxing->format, packet.get()) < 0;
    }
    return !m_muxing->failed;
}

bool StreamCopyWriter::Finish()
{
    if (!m_muxing || m_muxing->failed || m_muxing->finished)
        return false;
    // The trailer must be written while the file is still open. If it fails, closing is left to
    // the Muxing's destructor and Close removes the file.
    m_muxing->finished = av_write_trailer(m_muxing->format) == 0 && avio_closep(&m_muxing->format->pb) == 0;
    const bool finished = m_muxing->finished;
    Close();
    return finished;
}

void StreamCopyWriter::Close()
{
    if (!m_muxing)
        return;
    // Read before the reset destroys it. The reset also closes the file, which comes before the
    // removal.
    const bool finished = m_muxing->finished;
    m_muxing.reset();
    if (!finished)
        (void)std::remove(m_path.c_str());
    m_path.clear();
}

} // namespace platform
