#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The checks of files read through the plug-ins, as the program's picture
// road hands them on: the plug-ins are the program's own modules, loaded as
// a session loads them (fuzz/bodies/modules/FuzzModules.h names their folder).

// A camera RAW file through the RAW plug-in's host side. Byte 0 picks the
// box (bits 0-1: 96 x 96, 640 x 480, 2048 x 2048 or none) and the name
// (bit 2: ".dng" or ".CR2"); the rest is the file. A picture the fitting
// decoder gives lies inside the box and is never larger than the size the
// plug-in read.
std::string FuzzRawHost(const std::uint8_t* data, std::size_t size);

// A song or movie through the media plug-in: its picture (a frame, a sheet
// of frames or a cover) as the fitting decoder takes it, and its metadata.
// Byte 0 picks the extension (bits 0-2: mp3, mov, mp4, avi, wmv, m4a, mpg,
// wav) and the box (bits 3-4, as above); the rest is the file. A picture
// lies inside its box (a movie's may be a sheet of its frames, larger than
// a frame); the metadata's duration and bit rate are not negative.
std::string FuzzMediaPlugin(const std::uint8_t* data, std::size_t size);
