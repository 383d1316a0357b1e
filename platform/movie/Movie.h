#pragma once

#include "platform/DecodeBudget.h"
#include "platform/movie/MovieMedia.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVFormatContext;

// Movies as the movie source filter reads them, over libavformat: a file's
// enabled sound and video tracks, each a media with its own sample table in
// media time (decode order, from 0, edit lists not applied), read sample by
// sample. Each movie has one lock; every call into a movie or its media
// takes it, and callers that make several calls in a row hold it around them.
namespace platform::movie {

class Movie {
public:
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Null when the file cannot be opened or read as a movie, and when its
    // sample tables claim more than its data holds or the decode budget
    // allows.
    static std::unique_ptr<Movie> Open(const std::string& path);

    std::recursive_mutex& Lock() const { return m_lock; }
    // The index-th (from 1) enabled track of the kind, or null past the last.
    MovieMedia* IndTrack(MediaKind kind, int index) const;

private:
    Movie() = default;
    // Reads `bytes` at the file offset; false when the file ends first.
    bool ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t bytes);

    friend class MovieMedia;
    mutable std::recursive_mutex m_lock;
    // The demultiplexer's index and the sample tables, for the movie's life.
    DecodeBudget::Charge m_indexCharge;
    AVFormatContext* m_format = nullptr;
    std::vector<std::unique_ptr<MovieMedia>> m_media;
};

} // namespace platform::movie
