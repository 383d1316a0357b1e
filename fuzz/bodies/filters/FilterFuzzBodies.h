#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The checks of the media filters' readers of files from contacts and the
// disk, which stand on the filters and the movie layer.

// An MP3 file loaded into the MP3 frame source: its cover (the ID3 tag's
// first attached picture) is at most the picture cap, GetPicture copies
// exactly the size answered, and the cover decodes whole or not at all, as
// the media plug-in decodes it; the frame index holds frames inside the file,
// back to back in time; the pin serves each indexed frame once, in order,
// within its sample.
std::string FuzzMp3Source(const std::uint8_t* data, std::size_t size);

// A movie file through the system's demultiplexer and through the movie
// source: packets name streams that exist; each of the source's pins offers
// one media type and fills samples within their buffers; nothing reads or
// writes outside its memory (the sanitizers watch that).
std::string FuzzMovieSource(const std::uint8_t* data, std::size_t size);
