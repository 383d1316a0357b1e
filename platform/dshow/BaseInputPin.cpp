/*
 * Tells an upstream output pin whether samples may flow now, and holds the allocator the two pins
 * share. Receive does no work on the sample; it only reports the streaming state. GetAllocator or
 * NotifyAllocator sets the allocator, Inactive decommits it but keeps it, and BreakConnect drops
 * it. The flushing flag is atomic and is read and written without the pin lock.
 */
#include "platform/dshow/BaseInputPin.h"

#include "platform/dshow/MemAllocator.h"

namespace platform {

CBaseInputPin::CBaseInputPin(CBaseFilter* filter, std::recursive_mutex* lock, const std::u16string& name)
    : CBasePin(filter, lock, name, PINDIR_INPUT)
{
}

CBaseInputPin::~CBaseInputPin()
{
    if (m_allocator)
        m_allocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), object);
    return CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    if (!allocator)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    if (!m_allocator) {
        const HRESULT hr = CreateMemAllocator(&m_allocator);
        if (FAILED(hr))
            return hr;
    }
    m_allocator->AddRef();
    *allocator = m_allocator;
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL)
{
    if (!allocator)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    // The new reference is taken before the old one is released, because CBaseOutputPin may hand
    // back the very allocator it got from GetAllocator.
    allocator->AddRef();
    if (m_allocator)
        m_allocator->Release();
    m_allocator = allocator;
    return S_OK;
}

HRESULT CBaseInputPin::CheckStreaming()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    // S_FALSE passes a SUCCEEDED test, so callers compare with S_OK instead.
    if (m_flushing)
        return S_FALSE;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    return CheckStreaming();
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed)
{
    if (!samples || !processed)
        return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    // With a count of 5 and the third sample refused, processed ends at 2 and the refusal's code
    // is returned. A count of 0 gives S_OK.
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK)
            break;
        ++*processed;
    }
    return hr;
}

HRESULT CBaseInputPin::EndOfStream()
{
    return S_OK;
}

HRESULT CBaseInputPin::BeginFlush()
{
    m_flushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush()
{
    m_flushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_allocator) {
        (void)m_allocator->Decommit();
        m_allocator->Release();
        m_allocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    // A flush still open when the pin stops must not make the next start refuse samples.
    m_flushing = false;
    if (m_allocator)
        (void)m_allocator->Decommit();
    return S_OK;
}

} // namespace platform
