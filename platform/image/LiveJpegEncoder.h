#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/MallocBytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Encodes 32-bit bitmaps as JPEG into one malloc block that starts at 36 KiB
// and doubles as it fills, so a thumbnail is written without a reallocation;
// the block handed over is trimmed to the picture's length.
class CLiveJpegEncoder {
public:
    static constexpr std::size_t kFirstBlock = 0x9000;

    void SetQuality(int quality) { m_quality = quality; }
    void SetOptimizeCoding(bool optimize) { m_optimize = optimize; }
    void SetProgressive(bool progressive) { m_progressive = progressive; }
    // Dots per inch written into the header; 0 writes the bitmap's own.
    void SetDensity(int dotsPerInch) { m_density = dotsPerInch; }
    // An EXIF block ("Exif" header included) to write as APP1.
    void SetExif(std::vector<std::uint8_t> exif) { m_exif = std::move(exif); }

    // The JPEG bytes, or null (size 0) when the bitmap is empty or the
    // encoding failed.
    [[nodiscard]] MallocBytes Encode(const Bitmap32& bitmap, std::size_t& size) const;

    // (rows wanted) -> rows of the bitmap ready to be read, waiting until
    // there are that many; fewer ends the encoding as a failure.
    using RowsReady = std::function<int(int wanted)>;
    // The same, reading the bitmap's rows only as they are ready, so that
    // another thread may still be writing the rows below: a baseline
    // picture then streams out as its rows come (a progressive or optimised
    // one only at the end).
    [[nodiscard]] MallocBytes Encode(const Bitmap32& bitmap, std::size_t& size, const RowsReady& ready) const;

private:
    [[nodiscard]] MallocBytes EncodeRows(const Bitmap32& bitmap, std::size_t& size, const RowsReady* ready) const;

    int m_quality = 75;
    bool m_optimize = false;
    bool m_progressive = false;
    int m_density = 0;
    std::vector<std::uint8_t> m_exif;
};
