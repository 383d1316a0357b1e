#include "platform/movie/Movie.h"

#include "platform/QuickTimeSampleTables.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::movie {

namespace {

// The sample table of a stream from the demuxer's index: media time from 0
// in decode order, each sample lasting until the next one starts and the
// last one until the stream's end. Samples whose data lies past the end of
// the file (of `fileSize` bytes) are left out: none could be read.
std::vector<MovieMedia::Sample> SampleTable(AVStream* stream, std::int64_t fileSize, std::int64_t* duration)
{
    const int count = avformat_index_get_entries_count(stream);
    std::vector<MovieMedia::Sample> samples;
    std::int64_t origin = 0;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (!entry || entry->size <= 0 || entry->pos < 0 || entry->pos > fileSize - entry->size)
            continue;
        if (samples.empty())
            origin = entry->timestamp;
        MovieMedia::Sample sample;
        sample.position = entry->pos;
        sample.size = static_cast<std::uint32_t>(entry->size);
        sample.info.time = entry->timestamp - origin;
        sample.info.sync = (entry->flags & AVINDEX_KEYFRAME) != 0;
        if (!samples.empty() && sample.info.time <= samples.back().info.time)
            continue; // out of decode order: not a table we can serve
        samples.push_back(sample);
    }
    for (std::size_t i = 0; i + 1 < samples.size(); ++i)
        samples[i].info.duration = samples[i + 1].info.time - samples[i].info.time;
    *duration = 0;
    if (samples.empty())
        return samples;
    MovieMedia::Sample& last = samples.back();
    const std::int64_t streamEnd = stream->duration > 0 ? stream->duration : 0;
    last.info.duration = streamEnd > last.info.time ? streamEnd - last.info.time
                                                     : (samples.size() > 1 ? samples[samples.size() - 2].info.duration : 1);
    *duration = last.info.time + last.info.duration;
    return samples;
}

} // namespace

Movie::~Movie()
{
    m_media.clear();
    if (m_format)
        avformat_close_input(&m_format);
}

std::unique_ptr<Movie> Movie::Open(const std::string& path)
{
    std::unique_ptr<Movie> movie(new Movie());
    // The demultiplexer believes every count of the tables as it opens the
    // file: they are weighed against the data and the budget first.
    if (!QuickTimeSampleTables::Admit(path, movie->m_indexCharge))
        return nullptr;
    AVDictionary* options = nullptr;
    // The media's own sample times: a track's edits are not ours to apply.
    av_dict_set(&options, "ignore_editlist", "1", 0);
    const int opened = avformat_open_input(&movie->m_format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    if (avformat_find_stream_info(movie->m_format, nullptr) < 0 || !movie->m_format->pb)
        return nullptr;
    const std::int64_t size = avio_size(movie->m_format->pb);
    const std::int64_t fileSize = size >= 0 ? size : std::numeric_limits<std::int64_t>::max();
    // The QuickTime and MPEG-4 demultiplexer marks the tracks whose header
    // says they are enabled as default; a switched-off track (another
    // language, a commentary) is not played. Other files have no such flag,
    // and all their tracks are enabled.
    const bool flagsEnabled = movie->m_format->iformat == av_find_input_format("mov");
    for (unsigned i = 0; i < movie->m_format->nb_streams; ++i) {
        AVStream* stream = movie->m_format->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        if (flagsEnabled && !(stream->disposition & AV_DISPOSITION_DEFAULT))
            continue;
        std::int64_t duration = 0;
        std::vector<MovieMedia::Sample> samples = SampleTable(stream, fileSize, &duration);
        if (samples.empty() || stream->time_base.num != 1 || stream->time_base.den <= 0)
            continue;
        movie->m_media.push_back(std::make_unique<MovieMedia>(
            movie.get(), static_cast<int>(i), type == AVMEDIA_TYPE_AUDIO ? MediaKind::Sound : MediaKind::Video,
            stream->time_base.den, std::move(samples), duration));
    }
    return movie;
}

MovieMedia* Movie::IndTrack(MediaKind kind, int index) const
{
    const std::lock_guard guard(m_lock);
    int seen = 0;
    for (const auto& media : m_media)
        if (media->Kind() == kind && ++seen == index)
            return media.get();
    return nullptr;
}

bool Movie::ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t bytes)
{
    const std::lock_guard guard(m_lock);
    if (avio_seek(m_format->pb, offset, SEEK_SET) < 0)
        return false;
    return avio_read(m_format->pb, buffer, static_cast<int>(bytes)) == static_cast<int>(bytes);
}

} // namespace platform::movie
