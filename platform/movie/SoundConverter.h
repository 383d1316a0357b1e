#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::movie {

class MovieMedia;

// Turns a sound media's samples into interleaved PCM at the media's channels
// and rate (MovieMedia::SampleBits bits). It asks its fill function for
// input whenever it has no converted sound left; what one fill makes beyond
// the output buffer stays for the next call.
class SoundConverter {
public:
    // Gives the next input sample's bytes; false when no more input follows.
    using Fill = std::function<bool(const std::uint8_t** data, std::size_t* bytes)>;

    ~SoundConverter();
    // Null when no decoder or converter takes the media.
    static std::unique_ptr<SoundConverter> Open(const MovieMedia& media);

    // Fills up to `capacity` bytes; false on a decoding failure. Zero frames
    // mean the input has ended.
    bool FillBuffer(const Fill& fill, std::uint8_t* out, std::size_t capacity, std::size_t* bytes,
                    std::int64_t* frames);
    std::size_t FrameBytes() const { return m_frameBytes; }

private:
    struct Codec;
    SoundConverter();
    // Converts the decoder's next frame into m_pending; false when it has none.
    bool ConvertNextFrame(bool* failed);

    std::unique_ptr<Codec> m_codec;
    std::size_t m_frameBytes = 0;
    std::vector<std::uint8_t> m_pending;
    std::size_t m_pendingRead = 0;
    bool m_inputEnded = false;
};

} // namespace platform::movie
