#pragma once

#include <cstdint>
#include <span>

// The picture file types the image layer tells apart, by the numbers the rest
// of the program stores for them.
enum class ImageType : int {
    Unknown = 0,
    Bmp = 1,
    Pict = 2,
    Tga = 3,
    Tiff = 4,
    Jpeg = 5,
    Png = 6,
    Wmf = 8,
    Emf = 9,
    Pcx = 10,
    Pgm = 11,
    Ppm = 13,
    Psd = 14,
    Sgi = 15,
    Iff = 16,
};

// The type of a picture by its first bytes, never by its name. Targa has no
// signature; it is recognised by a plausible header only, so it is tried last.
ImageType SniffImageType(std::span<const std::uint8_t> bytes);
