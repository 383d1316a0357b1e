#pragma once

#include "platform/dshow/TransformFilter.h"

namespace platform {

// A transform that changes samples where they are and passes the same
// sample on: both pins carry the input's type, and the output hands
// downstream the upstream allocator's samples.
class CTransInPlaceFilter : public CTransformFilter {
public:
    CTransInPlaceFilter(const CLSID& clsid, std::recursive_mutex* lock = nullptr);

    virtual HRESULT Transform(IMediaSample* sample) = 0;

    HRESULT Receive(IMediaSample* sample) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    using CTransformFilter::Transform;
};

} // namespace platform
