#pragma once

#include "filters/cinebridge/QuickTimeStream.h"
#include "platform/DecodeBudget.h"
#include "platform/movie/Decompressor.h"
#include "platform/movie/MovieMedia.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cinebridge {

// "Video Out": a video media decompressed frame by frame into a 32-bit ARGB
// picture and delivered as bottom-up RGB32 (blue, green, red, alpha), the
// movie's first row last. A move restarts decompression at the key frame
// before the position unless the sequence already stands between that key
// frame and the position, then decodes up to the position.
class QuickTimeVideoStream : public QuickTimeStream {
public:
    // The most bytes one compressed frame may have.
    static constexpr std::size_t kMaxSampleBytes = 1000000;

    QuickTimeVideoStream(QuickTimeSourceFilter* filter, platform::movie::MovieMedia* media);
    ~QuickTimeVideoStream() override;

    platform::HRESULT DecideBufferSize(platform::IMemAllocator* allocator,
                                       platform::ALLOCATOR_PROPERTIES* request) override;
    platform::HRESULT FillBuffer(platform::IMediaSample* sample) override;
    platform::HRESULT OnThreadStartPlay() override;

    // Frames handed to decompression since the pin was made, for a look at
    // how much a move decoded.
    std::uint64_t FramesDecompressed();

protected:
    void Reposition(platform::LONGLONG position) override;

private:
    platform::HRESULT SetUp();
    platform::HRESULT BeginSequence();
    // Decompresses the sample at the current decode time and moves past it.
    bool DecodeCurrent(platform::movie::MediaSampleInfo* info);

    int m_width = 0;
    int m_height = 0;
    // The picture below and the sample it is copied into, charged before
    // either is made.
    platform::DecodeBudget::Charge m_frameCharge;
    std::vector<std::uint8_t> m_offscreen; // ARGB, top row first
    std::vector<std::uint8_t> m_sampleData;
    std::unique_ptr<platform::movie::Decompressor> m_sequence;
    std::uint64_t m_framesBefore = 0; // decompressed by sequences already ended
    std::int64_t m_decodeTime = 0;    // media time units
    std::int64_t m_streamBase = 0;
    platform::REFERENCE_TIME m_frameDuration = 0;
    bool m_discontinuity = true;
};

} // namespace cinebridge
