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

// A movie or song through the system's demultiplexing filters in a graph of
// their own, every stream into a null renderer, run without a clock: byte 0
// picks the filter (bit 0: the media source with compressed pins, or the
// reader with decoded pins), the rest is the file. The graph runs and stops
// again whatever the file holds.
std::string FuzzDemuxFilter(const std::uint8_t* data, std::size_t size);

// A movie or song through the media detector, as the media plug-in asks it:
// byte 0 picks the name (bit 0: an AVI file, read through the splitter, or
// another) and the picture size (bits 1-2: 16 x 16, 96 x 72, 172 x 172,
// 320 x 240); the rest is the file. Every stream tells its type, media type
// and length; a picture is the size GetBitmapBits answered, a bitmap header
// of the size asked and its rows.
std::string FuzzMediaDet(const std::uint8_t* data, std::size_t size);

// A movie or song copied by the transcoder as the program has it copied
// before an upload, with the program's modules registered
// (fuzz/bodies/modules/FuzzModules.h): byte 0 picks the source's extension
// (bits 0-2: mov, mp4, avi, wmv, mpg, mp3, m4a, wav) and the encoder profile
// (bits 3-4); the rest is the file. The copy of at most a second either
// succeeds, leaving a file, or fails; a job that runs long is stopped at
// the transcoder's first question.
std::string FuzzTranscoderMovie(const std::uint8_t* data, std::size_t size);
