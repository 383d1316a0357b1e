#pragma once

#include "filters/cinebridge/QuickTimeStream.h"
#include "platform/movie/MovieMedia.h"
#include "platform/movie/SoundConverter.h"

#include <memory>
#include <vector>

namespace cinebridge {

// "Audio Out": a sound media as interleaved PCM at its channels and rate
// (16 bits for compressed sound). The converter reads the media sample by
// sample from the current frame; after a move the first buffer is cut so
// that it starts exactly at the position asked for, stamped 0.
class QuickTimeAudioStream : public QuickTimeStream {
public:
    static constexpr platform::LONG kBuffers = 2;
    static constexpr platform::LONG kBufferSize = 65536;

    QuickTimeAudioStream(QuickTimeSourceFilter* filter, platform::movie::MovieMedia* media);
    ~QuickTimeAudioStream() override;

    platform::HRESULT DecideBufferSize(platform::IMemAllocator* allocator,
                                       platform::ALLOCATOR_PROPERTIES* request) override;
    platform::HRESULT FillBuffer(platform::IMediaSample* sample) override;
    platform::HRESULT OnThreadStartPlay() override;

protected:
    void Reposition(platform::LONGLONG position) override;

private:
    // Opens the converter and resets the fill state at the current frame.
    platform::HRESULT SetUp();
    bool FillInput(const std::uint8_t** data, std::size_t* bytes);

    std::unique_ptr<platform::movie::SoundConverter> m_converter;
    std::vector<std::uint8_t> m_input;
    std::size_t m_inputLimit = 0;
    std::int64_t m_nextTime = 0;      // the next media time the converter reads
    std::int64_t m_firstSampleTime = -1;
    std::int64_t m_currentFrame = 0;  // media time units
    std::int64_t m_streamBase = 0;    // media time units
    bool m_discontinuity = true;
};

} // namespace cinebridge
