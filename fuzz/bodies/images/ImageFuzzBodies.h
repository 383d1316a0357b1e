#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The checks of the picture readers, which stand on the image layer alone.

// A picture file through one reader: byte 0 picks the reader (its low four
// bits index the image layer's types; 0 and values past the list go through
// the type sniffing, as the program reads a file) and the JPEG scale (bits 4
// and 5: 1/1, 1/2, 1/4, 1/8); the rest is the file. A decode either fails
// with an empty bitmap or gives a whole bitmap within the limits (the
// program's own pixel cap), no larger than the header that the reader's info
// read describes. Whenever the JPEG library reads the file's header, the
// quick size read of ReadJpegFrameSize gives the same size.
std::string FuzzImageDecoders(const std::uint8_t* data, std::size_t size);

// A JPEG as a peer's stream delivers it, in pieces of 1 to 256 bytes (byte 0
// less one) to the stream decoder, and once more stopped by the progress
// callback: the decoder asks for no more than a chunk at a time, opens only
// pictures within its limits, and a picture it decodes has the size its
// header gave.
std::string FuzzJpegStream(const std::uint8_t* data, std::size_t size);

// A JPEG's EXIF block as the picture's decoder hands it on: it loads the
// same way twice, and the dates read from it are texts of at most 255 bytes
// without a zero byte.
std::string FuzzExifBlock(const std::uint8_t* data, std::size_t size);
