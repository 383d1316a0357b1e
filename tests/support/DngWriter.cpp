/*
 * Writes a single-image TIFF through libtiff with the DNG tags that describe raw sensor data. The
 * tags come first, because they fix the layout of the scan lines that follow, and the directory is
 * written last.
 */
#include "tests/support/DngWriter.h"

#include <tiffio.h>

#include <memory>
#include <vector>

namespace tulk::test {

bool WriteSyntheticDng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
    if (!tiff)
        return false;
    TIFF* t = tiff.get();
    static const std::uint8_t version[4] = {1, 4, 0, 0};
    static const std::uint16_t patternDim[2] = {2, 2};
    static const std::uint8_t pattern[4] = {0, 1, 1, 2}; // R G / G B
    static const float colorMatrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // These are the sensor's values for a neutral colour, so white balance scales by their
    // inverses: red by 1 / 0.5 = 2, blue by 1 / 0.7, about 1.43.
    static const float neutral[3] = {0.5f, 1.0f, 0.7f};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_MAKE, "Tulk");
    TIFFSetField(t, TIFFTAG_MODEL, "Synthetic");
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Tulk Synthetic");
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, patternDim);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    std::vector<std::uint16_t> row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        // At 64 by 48 pixels, x = 32 and y = 24 give 20000 + 10000 = 30000. Samples stay below
        // 60000, so the mask cuts nothing, as long as the 32-bit products do not wrap (x up to
        // 107374).
        for (std::uint32_t x = 0; x < width; ++x)
            row[x] = static_cast<std::uint16_t>((x * 40000u / width + y * 20000u / height) & 0xFFFF);
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0)
            return false;
    }
    // Written explicitly because TIFFClose returns nothing and could not report a failure.
    return TIFFWriteDirectory(t) != 0;
}

} // namespace tulk::test
