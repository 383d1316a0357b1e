#pragma once

#include "platform/dshow/TransformFilter.h"
#include "platform/dshow/ZepaInterfaces.h"
#include "platform/dshow/ZepaSettingsRecord.h"

#include <memory>

namespace platform {

// The stand-in for the maker's video encoder: 4:2:0 planar video in, MPEG-4
// Part 2 out under the code 'zepa' (libavcodec's encoder). It maps the
// settings record onto the encoder: bit rate (offset 12), quality (88: 1
// fast, 5 normal, 64 high), pass mode (8: 2 writes the first pass's
// statistics to the log path, 3 reads them back) and resize (264 on, 268 and
// 272 the size). The rest of the record is kept and ignored.
class ZepaEncoder : public CTransformFilter, public IZepaEncoderSettings {
public:
    DECLARE_IUNKNOWN
    ZepaEncoder();
    ~ZepaEncoder() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT GetSettingsSize(ULONG* size) override;
    HRESULT GetSettings(BYTE* record) override;
    HRESULT SetSettings(const BYTE* record) override;

    HRESULT CheckInputType(const CMediaType* in) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

private:
    struct Codec;
    // The size the encoder writes: the input's, or the record's when resize is on.
    bool OutputSize(int* width, int* height);
    HRESULT Open();
    HRESULT DeliverPackets();

    std::mutex m_settingsLock;
    VideoEncoderRecord m_record{};
    std::unique_ptr<Codec> m_codec;
};

HRESULT CreateZepaEncoderFilter(IBaseFilter** filter);

} // namespace platform
