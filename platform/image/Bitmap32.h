#pragma once

#include "platform/DecodeBudget.h"
#include "platform/image/Resample.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

// A picture in memory at 32 bits per pixel: top-down rows of B, G, R, A bytes,
// tightly packed. Sizes are computed in 64 bits and checked against a pixel
// cap before anything is allocated, so a forged header cannot make a decoder
// ask for gigabytes or overflow a row offset. The pixels are taken zeroed
// from the system, whose fresh pages cost nothing until first written: a
// picture made with CreateZeroed costs the rows a decoder wrote into it.
// Inside a decode, a picture's pixels are taken from the decode's budget
// (platform::DecodeBudget) and given back when the picture goes.
class Bitmap32 {
public:
    // How a decoder fills a fresh picture: row after row, or scattered over
    // the rows (the early passes of an interlaced picture).
    enum class Writes { Rows, Scattered };

    // The most pixels any picture may have: 2^29, two gigabytes of pixels;
    // a 30,000 by 10,000 panorama has 300 million. What a picture may
    // cost beyond its pixels' count is its decode's budget, which follows
    // the file's bytes (PictureBudget).
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 29;
    // The most pixels a picture that another member sent may have: 2^26, a
    // bitmap of 256 MiB (a 64-megapixel photo still shows; well-kept image
    // libraries stop near 90 megapixels).
    static constexpr std::uint64_t kMaxMemberPixels = std::uint64_t{1} << 26;

    Bitmap32() = default;
    Bitmap32(const Bitmap32& other);
    Bitmap32& operator=(const Bitmap32& other);
    Bitmap32(Bitmap32&& other) noexcept;
    Bitmap32& operator=(Bitmap32&& other) noexcept;
    ~Bitmap32() = default;

    // The byte size of a width by height picture, or false when a side is not
    // positive or the picture has more than maxPixels pixels.
    [[nodiscard]] static bool ByteSize(int width, int height, std::size_t& bytes,
                                       std::uint64_t maxPixels = kMaxPixels);

    // Makes an opaque black width by height picture, writing every pixel;
    // false (and empty) when ByteSize refuses the size, the current decode's
    // budget cannot cover it or memory runs out. Decoders take CreateZeroed.
    [[nodiscard]] bool Create(int width, int height, std::uint64_t maxPixels = kMaxPixels);
    // Makes a width by height picture of zero bytes whose memory is touched
    // only where it is written, for a decoder that writes every byte of
    // every row it reaches (alpha too) or fails; false as Create.
    [[nodiscard]] bool CreateZeroed(int width, int height, std::uint64_t maxPixels = kMaxPixels,
                                    Writes writes = Writes::Rows);
    // Copies a width by height picture whose rows are stride bytes apart from
    // a buffer of length bytes; false when the buffer is too short for it.
    [[nodiscard]] bool CreateFromBuffer(const std::uint8_t* bytes, std::size_t length, int width, int height,
                                        std::size_t stride);
    // Halves both sides (rounding up) where the picture is, each pixel the
    // mean of the two by two it covers, and gives the memory beyond the
    // smaller picture back: a large reduction's first steps at a pass over
    // the pixels each, without a second picture. False for an empty one.
    [[nodiscard]] bool Halve();
    // Copies tightly packed pixels; false when their count does not match.
    [[nodiscard]] bool Assign(std::span<const std::uint8_t> bits, int width, int height);
    void Clear();

    // Takes the first width x height x 4 bytes of a memory file as the
    // pixels, mapped privately (written pages are this picture's own), not
    // copied. Only a file sealed against writes and shrinking is taken, so
    // that no other process can change or cut the pixels under the mapping;
    // false (and empty) for any other, or when ByteSize or the current
    // decode's budget refuses the size. The descriptor stays the caller's.
    [[nodiscard]] bool MapSealedFile(int file, int width, int height, std::uint64_t maxPixels = kMaxPixels);

    bool IsEmpty() const { return m_size == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::size_t Stride() const { return static_cast<std::size_t>(m_width) * 4; }
    std::uint8_t* Row(int y) { return m_bits.get() + Stride() * static_cast<std::size_t>(y); }
    const std::uint8_t* Row(int y) const { return m_bits.get() + Stride() * static_cast<std::size_t>(y); }
    std::uint8_t* Pixel(int x, int y) { return Row(y) + static_cast<std::size_t>(x) * 4; }
    const std::uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<std::size_t>(x) * 4; }
    std::span<const std::uint8_t> Bits() const { return {m_bits.get(), m_size}; }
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
    // How the pixels were taken: from the allocator, or mapped (`mapped`
    // bytes long).
    struct Free {
        constexpr Free() noexcept : mapped(0) {}
        constexpr explicit Free(std::size_t mappedBytes) noexcept : mapped(mappedBytes) {}
        void operator()(std::uint8_t* bits) const;

        std::size_t mapped;
    };
    // Zeroed memory for a width by height picture, or false.
    [[nodiscard]] bool Allocate(int width, int height, std::uint64_t maxPixels, Writes writes);

    using Pixels = std::unique_ptr<std::uint8_t[], Free>;

    Pixels m_bits;
    platform::DecodeBudget::Charge m_charge;
    std::size_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    int m_resolutionX = 0;
    int m_resolutionY = 0;
};
