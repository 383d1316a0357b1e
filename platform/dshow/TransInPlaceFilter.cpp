#include "platform/dshow/TransInPlaceFilter.h"

namespace platform {

namespace {

// The output pin takes the allocator of the upstream connection, so the
// samples it passes on are the ones it received.
class InPlaceOutputPin : public CTransformOutputPin {
public:
    using CTransformOutputPin::CTransformOutputPin;

    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override
    {
        IMemAllocator* upstream = m_transform->InputPin()->PeerAllocator();
        if (!upstream)
            return CTransformOutputPin::DecideAllocator(pin, allocator);
        if (*allocator)
            (*allocator)->Release();
        upstream->AddRef();
        *allocator = upstream;
        return pin->NotifyAllocator(upstream, 0);
    }
};

} // namespace

CTransInPlaceFilter::CTransInPlaceFilter(const CLSID& clsid, std::recursive_mutex* lock)
    : CTransformFilter(clsid, lock)
{
    m_output = std::make_unique<InPlaceOutputPin>(this, m_lock, u"Output");
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample)
{
    const HRESULT hr = Transform(sample);
    if (hr != S_OK)
        return hr;
    return m_output->Deliver(sample);
}

HRESULT CTransInPlaceFilter::CheckTransform(const CMediaType* in, const CMediaType* out)
{
    return *in == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTransInPlaceFilter::GetMediaType(int position, CMediaType* type)
{
    if (position != 0 || !m_input->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    *type = m_input->CurrentMediaType();
    return S_OK;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // Only reached when upstream gave no allocator: a small one will do, as
    // the samples passed on are upstream's.
    ALLOCATOR_PROPERTIES wanted = *request;
    wanted.cBuffers = wanted.cBuffers > 0 ? wanted.cBuffers : 1;
    wanted.cbBuffer = wanted.cbBuffer > 0 ? wanted.cbBuffer : 1;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(&wanted, &actual);
}

} // namespace platform
