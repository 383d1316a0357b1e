#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::movie {

class MovieMedia;

// A decompression sequence of a video media into a 32-bit ARGB buffer
// (bytes A, R, G, B; rows top first, `rowBytes` apart) that the caller owns.
// Each frame decompressed is drawn there, scaled to the buffer's size; a
// codec that holds a frame back leaves the previous picture.
class Decompressor {
public:
    ~Decompressor();
    // Null when no decoder takes the media.
    static std::unique_ptr<Decompressor> Begin(const MovieMedia& media, std::uint8_t* argb, int width, int height,
                                               int rowBytes);

    bool DecompressFrame(const std::uint8_t* data, std::size_t bytes);
    // Frames handed to the decoder since the sequence began.
    std::uint64_t FramesDecompressed() const { return m_frames; }

private:
    struct Codec;
    Decompressor();

    std::unique_ptr<Codec> m_codec;
    std::uint64_t m_frames = 0;
};

} // namespace platform::movie
