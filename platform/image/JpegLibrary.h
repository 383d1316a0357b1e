#pragma once

// What the JPEG decoder and encoder share of the library; included by
// their .cpp files only.
#include "platform/image/ImageDecoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// The library reports a fatal error through error_exit, which must not
// return; this one jumps back to the setjmp of the call that met it. Every
// object that lives across that jump is kept outside the function that
// calls setjmp, so that the jump skips no destructor and reads no local
// that the library changed.
struct JpegErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    // Compressed data that ends inside a scan (the library would go on with
    // zeros, padding the picture to the size its header claims) ends the
    // decode through the jump, except where a progressive picture keeps the
    // whole scans it received before: then from its second scan on.
    bool keepWholeScans = false;
};

void UseJpegErrorManager(JpegErrorManager& error);

// Saves the EXIF marker, reads the header and describes it; the caller has
// set the jump and the source.
void ReadJpegHeader(jpeg_decompress_struct& jpeg, ImageInfo& info);

// Turns one row of CMYK samples into BGRA; Adobe writes its inks inverted,
// other writers do not.
void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, JDIMENSION width, bool inverted);
