#pragma once

// What the JPEG decoder and encoder share of the library; included by
// their .cpp files only.
#include "platform/DecodeBudget.h"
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
    // Ends the decode through the jump at a scan past kMaxJpegScans; a
    // decoder hands it to the library after creating its state.
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    // Compressed data that ends inside a scan (the library would go on with
    // zeros, padding the picture to the size its header claims) ends the
    // decode through the jump, except where a progressive picture keeps the
    // whole scans it received before: then from its second scan on.
    bool keepWholeScans = false;
};

void UseJpegErrorManager(JpegErrorManager& error);

// The most scans a picture may have. Each scan costs a pass over the
// coefficients it refines (and, shown as it arrives, a pass over the whole
// picture), so a picture of thousands of tiny scans would cost seconds:
// encoders write 6 to 24, hand-made progressions a few dozen.
inline constexpr int kMaxJpegScans = 100;

// After the header: whether the data left after it (dataLeft bytes;
// unknown as UINT64_MAX) can fill the frame. Every block of a frame costs
// the first scan that covers it at least a bit, so a frame of more blocks
// than the data has bits is a header over absent data.
[[nodiscard]] bool JpegDataCanFill(const jpeg_decompress_struct& jpeg, std::uint64_t dataLeft);

// Before jpeg_start_decompress: JpegDataCanFill, and the library's
// whole-frame coefficient buffer, which a multi-scan decode holds, taken
// from the current decode's budget into the charge; the library itself may
// use no more than what the budget had left. False, nothing allocated,
// where either refuses.
[[nodiscard]] bool PrepareJpegDecode(jpeg_decompress_struct& jpeg, std::uint64_t dataLeft,
                                     platform::DecodeBudget::Charge& coefficients);

// Saves the EXIF marker, reads the header and describes it; the caller has
// set the jump and the source.
void ReadJpegHeader(jpeg_decompress_struct& jpeg, ImageInfo& info);

// Turns one row of CMYK samples into BGRA; Adobe writes its inks inverted,
// other writers do not.
void CmykRowToBgra(const std::uint8_t* cmyk, std::uint8_t* bgra, JDIMENSION width, bool inverted);
