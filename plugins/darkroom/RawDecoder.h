#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The RAW decoder of Darkroom, over LibRaw's memory API: pictures are read
// from the plug-in's buffer and written into a buffer the caller sized from
// the geometry, so no file is ever opened and no write can pass the end.

// What the geometry is computed from, as the decoder reports it after identification.
struct RawSizes {
    std::uint32_t width = 0;      // visible width
    std::uint32_t height = 0;     // visible height
    std::uint32_t lineRepeat = 1; // rows per sensor row (vertical pixel aspect)
    std::uint32_t fujiWidth = 0;  // width of a 45-degree rotated sensor; 0 for ordinary ones
    int flip = 0;                 // orientation code
    std::uint32_t trim = 0;       // border the decoder trims itself
    bool hasCfa = false;          // the sensor has a colour-filter pattern
    bool documentMode = false;
    std::uint32_t rawWidth = 0;   // the sensor data's, margins included
    std::uint32_t rawHeight = 0;
    // The most sensor values a byte of the file yields in the decoder's coding.
    std::uint32_t valuesPerByte = 0;
};

// The output sizes of a picture.
struct RawGeometry {
    std::uint32_t border = 0;
    std::uint32_t fullWidth = 0;
    std::uint32_t fullHeight = 0;
    bool halfPossible = false; // only with a colour-filter pattern
    std::uint32_t halfWidth = 0;
    std::uint32_t halfHeight = 0;
};

// False when the sizes leave no picture after the border.
[[nodiscard]] bool ComputeRawGeometry(const RawSizes& sizes, RawGeometry& geometry);

// The decoder's option flags.
enum RawDecodeFlags : unsigned {
    kRawQuick = 1, // linear interpolation
    kRawHalf = 2,  // half size
};

// The memory a decode of a picture of these sizes works in, whole or at
// half size: LibRaw's sensor data and the four-channel picture made from it,
// and the 4-byte pixels it hands back. LibRaw has no allocation hook, so a
// decode weighs this against what it may take up front.
[[nodiscard]] std::uint64_t RawWorkingBytes(const RawSizes& sizes, bool half);
// What a decode of a file of `fileBytes` may take: as much as its bytes can
// justify, 32 bytes for each, and never less than a decode's default budget
// (every small picture decodes) nor more than 2 GiB. A genuine camera RAW
// of 45 to 61 megapixels has tens of megabytes and decodes whole; a few
// kilobytes that claim a huge sensor get the default budget.
[[nodiscard]] std::uint64_t RawMemoryAllowance(std::uint64_t fileBytes);

// Identifies the picture in `data`: false when the decoder does not know it.
[[nodiscard]] bool IdentifyRaw(const std::uint8_t* data, std::size_t size, RawSizes& sizes);

// Where the decoder's packed picture (decodedWidth x decodedHeight pixels of
// pixelBytes) goes in the output buffer so that it can be spread forward
// into the width x height 4-byte pixels at the buffer's start, centred, in
// place; and how large that buffer must be.
struct PackedLayout {
    std::size_t offset = 0; // of the packed picture
    std::size_t total = 0;  // bytes of the buffer
    std::size_t stride = 0; // of the packed rows
    std::size_t left = 0;   // packed pixels cropped on the left
    std::size_t top = 0;    // packed rows cropped at the top
    std::size_t pixelBytes = 0;
};
// The sizes must fit: width <= decodedWidth, height <= decodedHeight, both non-zero.
[[nodiscard]] PackedLayout PlanPackedLayout(std::uint32_t width, std::uint32_t height, std::uint32_t decodedWidth,
                                            std::uint32_t decodedHeight, std::uint32_t pixelBytes);
// Turns the packed picture that sits in `buffer` as `layout` plans into the
// width x height 4-byte pixels (opaque; grey spread to three bytes) at the
// buffer's start, cropped centred, in place.
void SpreadPackedPixels(std::uint8_t* buffer, const PackedLayout& layout, std::uint32_t width, std::uint32_t height);

// Decodes with the camera's white balance into a buffer that `allocate`
// gives for the byte count it is asked (null fails the decode): width x
// height pixels of 4 bytes (blue, green, red, 255), rows of width x 4 bytes,
// at the buffer's start. The buffer may be asked a little larger than the
// pixels: the decoder's picture is first written to its end and spread into
// place from there. The decoder's picture is cropped to that size, centred
// (it keeps the border the geometry trims); false when it is smaller than
// that, or the decoder fails. Before anything is unpacked, the decode is
// refused when the file's bytes cannot fill the sensor in the decoder's
// coding, or its working memory passes the file's allowance or what is left
// of the budget of a decode current on the thread.
[[nodiscard]] bool RunRawDecoder(const std::uint8_t* data, std::size_t size, unsigned flags,
                                 const std::function<std::uint8_t*(std::size_t bytes)>& allocate,
                                 std::uint32_t width, std::uint32_t height);
