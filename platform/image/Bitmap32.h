#pragma once

#include "platform/image/Resample.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in memory at 32 bits per pixel: top-down rows of B, G, R, A bytes,
// tightly packed. Sizes are computed in 64 bits and checked against a pixel
// cap before anything is allocated, so a forged header cannot make a decoder
// ask for gigabytes or overflow a row offset.
class Bitmap32 {
public:
    // The most pixels any picture may have: 2^28, a gigabyte of pixels; the
    // largest camera pictures have about a quarter as many.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

    // The byte size of a width by height picture, or false when a side is not
    // positive or the picture has more than maxPixels pixels.
    [[nodiscard]] static bool ByteSize(int width, int height, std::size_t& bytes,
                                       std::uint64_t maxPixels = kMaxPixels);

    // Makes an opaque black width by height picture; false (and empty) when
    // ByteSize refuses the size or memory runs out.
    [[nodiscard]] bool Create(int width, int height, std::uint64_t maxPixels = kMaxPixels);
    // Copies a width by height picture whose rows are stride bytes apart from
    // a buffer of length bytes; false when the buffer is too short for it.
    [[nodiscard]] bool CreateFromBuffer(const std::uint8_t* bytes, std::size_t length, int width, int height,
                                        std::size_t stride);
    // Takes over tightly packed pixels; false when their count does not match.
    [[nodiscard]] bool Adopt(std::vector<std::uint8_t> bits, int width, int height);
    void Clear();

    bool IsEmpty() const { return m_bits.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::size_t Stride() const { return static_cast<std::size_t>(m_width) * 4; }
    std::uint8_t* Row(int y) { return m_bits.data() + Stride() * static_cast<std::size_t>(y); }
    const std::uint8_t* Row(int y) const { return m_bits.data() + Stride() * static_cast<std::size_t>(y); }
    std::uint8_t* Pixel(int x, int y) { return Row(y) + static_cast<std::size_t>(x) * 4; }
    const std::uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<std::size_t>(x) * 4; }
    const std::vector<std::uint8_t>& Bits() const { return m_bits; }
    Bitmap32View View() const;

    // Whether the alpha bytes carry transparency (else they are 255).
    bool HasAlpha() const { return m_hasAlpha; }
    void SetHasAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    // Dots per inch; 0 when the picture does not say.
    int ResolutionX() const { return m_resolutionX; }
    int ResolutionY() const { return m_resolutionY; }
    void SetResolution(int x, int y)
    {
        m_resolutionX = x;
        m_resolutionY = y;
    }

private:
    std::vector<std::uint8_t> m_bits;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    int m_resolutionX = 0;
    int m_resolutionY = 0;
};
