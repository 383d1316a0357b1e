#pragma once

#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/TransformFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace sonoforge {

// Bytes of one MP3 frame at this bitrate and rate (fractional: padded frames
// are one byte longer), and its samples per channel.
double FrameBytes(std::uint32_t bitrate, std::uint32_t sampleRate);
std::uint32_t SamplesPerFrame(std::uint32_t sampleRate);

// The MP3 encoder transform: interleaved 16-bit PCM in, constant-bitrate
// MPEG audio Layer III out (LAME, output rate = input rate, ISO padding, no
// tag frame). One encoder lives from the first media-type query or sample
// until the graph stops, so each run's byte count and time stamps start at
// 0. Output samples carry times computed from the bytes produced; an input
// sample whose MP3 does not fit one output buffer is delivered in several.
class Mp3EncoderFilter : public platform::CTransformFilter, public platform::IMp3EncoderControl {
public:
    DECLARE_IUNKNOWN
    static constexpr platform::LONG kOutputBufferSize = 65536;
    static constexpr std::uint32_t kDefaultBitrate = 32000;

    Mp3EncoderFilter();
    ~Mp3EncoderFilter() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;

    platform::HRESULT SetBitrate(platform::LONG bitsPerSecond) override;

    platform::HRESULT CheckInputType(const platform::CMediaType* in) override;
    platform::HRESULT CheckTransform(const platform::CMediaType* in, const platform::CMediaType* out) override;
    platform::HRESULT DecideBufferSize(platform::IMemAllocator* allocator,
                                       platform::ALLOCATOR_PROPERTIES* request) override;
    platform::HRESULT GetMediaType(int position, platform::CMediaType* type) override;
    platform::HRESULT StopStreaming() override;
    platform::HRESULT Receive(platform::IMediaSample* sample) override;
    platform::HRESULT EndOfStream() override;

private:
    struct Encoder;
    platform::HRESULT OpenEncoder();
    // Encodes `frames` PCM frames (or, with none, drains the encoder) into
    // output buffers, delivering each one that fills and the last one.
    platform::HRESULT Encode(const std::int16_t* pcm, std::size_t frames, bool drain);
    // Stamps and delivers `bytes` of the sample; outputPosition moves on.
    platform::HRESULT DeliverOutput(platform::IMediaSample* sample, platform::LONG bytes);

    std::unique_ptr<Encoder> m_encoder;
    std::uint64_t m_outputPosition = 0;
    std::atomic<std::uint32_t> m_bitrate{kDefaultBitrate};
};

platform::HRESULT CreateMp3EncoderFilter(platform::IBaseFilter** filter);

} // namespace sonoforge
