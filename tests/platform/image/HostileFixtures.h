#pragma once

#include "tests/platform/image/PictureFixtures.h"

#include <cstddef>
#include <cstdint>

namespace tulk::test {

// Files whose headers claim far more picture than their data holds, written
// by hand as an attacker would. Sides are square.

// An arithmetic-coded JPEG of `components` components (sequential, or
// progressive), with a scan header and no entropy data at all.
Bytes ArithmeticJpegWithoutData(int side, int components, bool progressive);
// A progressive JPEG of `components` components whose only scans are AC
// scans, one a component, each covering every block with end-of-band runs:
// a few bytes a scan whatever the size.
Bytes ProgressiveJpegOfEndOfBandRuns(int side, int components);
// A grey progressive JPEG: a DC scan, then `scans` AC scans of end-of-band
// runs over every block.
Bytes ProgressiveJpegOfManyScans(int side, int scans);
// A JPEG whose frame and tables are all there, its scan header too, and no
// entropy data: the header of a picture and nothing of it.
Bytes JpegHeaderOnly(int side);

// A grey interlaced PNG whose data holds the first pass only, then ends:
// zeros (a few bytes once deflated), or incompressible bytes.
Bytes PngOfFirstPassOnly(int side, bool incompressible);

// A grey PNG of one pixel whose header holds `chunks` text chunks, each of
// some bytes that inflate to `inflated` zeros.
Bytes PngOfInflatingText(int chunks, std::size_t inflated);

// A placeable WMF of no records, an EMF of `pixels` records each drawing a
// 1 by 1 bitmap stretched over its frame, a PICT of a frame and no drawing.
Bytes WmfFrameOnly(int side);
Bytes EmfStretchedPixel(int side, int pixels);
Bytes PictFrameOnly(int side);
// The colour (R, G, B) of EmfStretchedPixel's pixel.
inline constexpr std::uint8_t kStretchedPixel[3] = {0x30, 0x20, 0x10};

// A grey run-length TGA whose data is raw packets of one pixel: half the
// pixels the size check allows.
Bytes TgaRunsOfOnePixel(int side);
// A grey PackBits PSD as long as the size check wants, of no-op bytes.
Bytes PsdOfNoOpRuns(int side);
// A grey Deflate TIFF whose strips of 16 rows all point at one stream.
Bytes TiffOfSharedStrips(int side);

} // namespace tulk::test
