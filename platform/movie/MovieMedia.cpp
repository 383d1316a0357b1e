/*
 * Describes one track from two sources: sound format and picture size come from the
 * demultiplexer's codec parameters at each call, while times are looked up in the sample table
 * given at construction. GetSample and PreviousSyncTime both go through SampleAt, whose binary
 * search needs that table sorted by time.
 */
#include "platform/movie/MovieMedia.h"

#include "platform/movie/Movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace platform::movie {

MovieMedia::MovieMedia(Movie* movie, int stream, MediaKind kind, std::int64_t timeScale, std::vector<Sample> samples,
                       std::int64_t duration)
    : m_movie(movie), m_stream(stream), m_kind(kind), m_timeScale(timeScale), m_samples(std::move(samples)),
      m_duration(duration)
{
}

const AVCodecParameters* MovieMedia::Parameters() const
{
    return m_movie->m_format->streams[m_stream]->codecpar;
}

int MovieMedia::Channels() const
{
    return Parameters()->ch_layout.nb_channels;
}

int MovieMedia::SampleBits() const
{
    // PCM of 24 bits therefore reports 16, the depth SoundConverter makes of it.
    return !IsCompressed() && av_get_bits_per_sample(Parameters()->codec_id) == 8 ? 8 : 16;
}

int MovieMedia::SampleRate() const
{
    return Parameters()->sample_rate;
}

bool MovieMedia::IsCompressed() const
{
    // FFmpeg numbers the plain PCM codecs from the first audio id up to ADPCM.
    const AVCodecID id = Parameters()->codec_id;
    return id < AV_CODEC_ID_FIRST_AUDIO || id >= AV_CODEC_ID_ADPCM_IMA_QT;
}

int MovieMedia::Width() const
{
    return Parameters()->width;
}

int MovieMedia::Height() const
{
    return Parameters()->height;
}

std::int64_t MovieMedia::SampleAt(std::int64_t time) const
{
    // Finds the first sample starting after the time; the one before it is the only candidate.
    // With samples at 0 and 10 lasting 10 each, time 10 gives index 1 and time 20 gives -1.
    const auto after = std::upper_bound(m_samples.begin(), m_samples.end(), time,
                                        [](std::int64_t value, const Sample& sample) { return value < sample.info.time; });
    if (after == m_samples.begin())
        return -1;
    const auto sample = after - 1;
    return time < sample->info.time + sample->info.duration ? sample - m_samples.begin() : -1;
}

bool MovieMedia::GetSample(std::int64_t time, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                           MediaSampleInfo* info) const
{
    const std::int64_t index = SampleAt(time);
    if (index < 0)
        return false;
    const Sample& sample = m_samples[static_cast<std::size_t>(index)];
    // Checked before the resize, so a sample that is too large leaves the caller's data as it was.
    if (sample.size > maxBytes)
        return false;
    data.resize(sample.size);
    if (!m_movie->ReadAt(sample.position, data.data(), data.size()))
        return false;
    *info = sample.info;
    return true;
}

std::int64_t MovieMedia::PreviousSyncTime(std::int64_t time) const
{
    // A time past the end is pulled back to the last unit of the duration. With a duration of 0
    // that is -1, which no sample holds, so the loop does not run.
    for (std::int64_t index = SampleAt(std::min(time, m_duration - 1)); index >= 0; --index)
        if (m_samples[static_cast<std::size_t>(index)].info.sync)
            return m_samples[static_cast<std::size_t>(index)].info.time;
    return -1;
}

} // namespace platform::movie
