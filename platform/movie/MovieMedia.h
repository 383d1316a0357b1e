#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecParameters;

namespace platform::movie {

class Movie;

enum class MediaKind { Sound, Video };

// One sample of a media's table.
struct MediaSampleInfo {
    std::int64_t time = 0;     // media time units
    std::int64_t duration = 0; // media time units
    bool sync = false;
};

// The media of one track: time scale, duration, samples, and what its
// sample description tells (sound format, picture size).
class MovieMedia {
public:
    struct Sample {
        std::int64_t position = 0; // file offset
        std::uint32_t size = 0;
        MediaSampleInfo info;
    };

    MovieMedia(Movie* movie, int stream, MediaKind kind, std::int64_t timeScale, std::vector<Sample> samples,
               std::int64_t duration);

    MediaKind Kind() const { return m_kind; }
    std::int64_t TimeScale() const { return m_timeScale; }
    // Media time units; 0 for a media without samples.
    std::int64_t Duration() const { return m_duration; }
    std::int64_t SampleCount() const { return static_cast<std::int64_t>(m_samples.size()); }
    const AVCodecParameters* Parameters() const;
    Movie* Owner() const { return m_movie; }

    // Sound: channels, bits per sample of the converter's output (the
    // media's own for PCM of 8 or 16 bits, else 16), rate, and whether the
    // media is compressed.
    int Channels() const;
    int SampleBits() const;
    int SampleRate() const;
    bool IsCompressed() const;
    // Video: the track's picture size.
    int Width() const;
    int Height() const;

    // The sample that holds media time `time`, its bytes replacing `data`
    // (at most `maxBytes`); false past the end, or when the file cannot be read.
    bool GetSample(std::int64_t time, std::size_t maxBytes, std::vector<std::uint8_t>& data,
                   MediaSampleInfo* info) const;
    // The time of the last sync sample at or before `time`; -1 for none.
    std::int64_t PreviousSyncTime(std::int64_t time) const;

private:
    // The index of the sample holding `time`, or -1.
    std::int64_t SampleAt(std::int64_t time) const;

    Movie* m_movie;
    int m_stream;
    MediaKind m_kind;
    std::int64_t m_timeScale;
    std::vector<Sample> m_samples;
    std::int64_t m_duration;
};

} // namespace platform::movie
