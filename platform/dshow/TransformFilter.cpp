/*
 * Joins one input pin to one output pin through a filter that turns each incoming sample into a
 * new one. The pins hold little logic: they hand type checks, connection steps and stream calls to
 * CTransformFilter, whose methods derived filters override. A sample goes from the input pin's
 * Receive to the filter's Receive, which takes an output buffer, calls Transform and delivers the
 * result. The receive lock keeps the input's stream calls apart, except BeginFlush; Stop takes the
 * filter lock first and the receive lock second.
 */
#include "platform/dshow/TransformFilter.h"

namespace platform {

CTransformInputPin::CTransformInputPin(CTransformFilter* filter, std::recursive_mutex* lock,
                                       const std::u16string& name)
    : CBaseInputPin(filter, lock, name), m_transform(filter)
{
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type)
{
    return m_transform->CheckInputType(type);
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type)
{
    // The filter hears of the type only after the base pin has accepted it.
    const HRESULT hr = CBasePin::SetMediaType(type);
    return FAILED(hr) ? hr : m_transform->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::CheckConnect(IPin* pin)
{
    // The filter can veto the peer before the base makes its own checks.
    const HRESULT hr = m_transform->CheckConnect(PINDIR_INPUT, pin);
    return FAILED(hr) ? hr : CBaseInputPin::CheckConnect(pin);
}

// The filter's answer is dropped, so it can react to the disconnection but not prevent it.
HRESULT CTransformInputPin::BreakConnect()
{
    (void)m_transform->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receive)
{
    const HRESULT hr = m_transform->CompleteConnect(PINDIR_INPUT, receive);
    return FAILED(hr) ? hr : CBaseInputPin::CompleteConnect(receive);
}

HRESULT CTransformInputPin::Receive(IMediaSample* sample)
{
    // Held through the transform and the delivery, so samples pass one at a time and Stop can wait
    // for the last one.
    const std::lock_guard guard(m_transform->ReceiveLock());
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE also ends here: the sample is not transformed, and upstream sees the same answer.
    if (hr != S_OK)
        return hr;
    return m_transform->Receive(sample);
}

HRESULT CTransformInputPin::EndOfStream()
{
    // Under the receive lock the end of the stream cannot overtake a sample still being
    // transformed.
    const std::lock_guard guard(m_transform->ReceiveLock());
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_transform->EndOfStream();
}

HRESULT CTransformInputPin::BeginFlush()
{
    // Not under the receive lock: a Receive may be blocked downstream, and
    // the flush passed on is what frees it.
    (void)CBaseInputPin::BeginFlush();
    return m_transform->BeginFlush();
}

HRESULT CTransformInputPin::EndFlush()
{
    // Waits until the Receive that BeginFlush freed has returned, so no old sample is in work when
    // the pin accepts data again.
    const std::lock_guard guard(m_transform->ReceiveLock());
    (void)CBaseInputPin::EndFlush();
    return m_transform->EndFlush();
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // The lock places the new segment between two samples, not in the middle of one.
    const std::lock_guard guard(m_transform->ReceiveLock());
    (void)CBasePin::NewSegment(start, stop, rate);
    return m_transform->NewSegment(start, stop, rate);
}

CTransformOutputPin::CTransformOutputPin(CTransformFilter* filter, std::recursive_mutex* lock,
                                         const std::u16string& name)
    : CBaseOutputPin(filter, lock, name), m_transform(filter)
{
}

HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // Made on the first request, with this pin as owner, so its references count on the pin. It
    // forwards through the input pin, which lets a seek from downstream cross this filter to the
    // source.
    if (iid == IID_IMediaSeeking) {
        if (!m_seeking)
            m_seeking = std::make_unique<CPosPassThru>(static_cast<IPin*>(this), m_transform->InputPin());
        return GetInterface(static_cast<IMediaSeeking*>(m_seeking.get()), object);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type)
{
    // An output type can only be judged against the input's current type, so the input has to be
    // connected first.
    CTransformInputPin* input = m_transform->InputPin();
    if (!input->IsConnected())
        return E_UNEXPECTED;
    return m_transform->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (!m_transform->InputPin()->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_transform->GetMediaType(position, type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type)
{
    const HRESULT hr = CBasePin::SetMediaType(type);
    return FAILED(hr) ? hr : m_transform->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin)
{
    // Enforces the same order for connections: upstream side first, then downstream.
    if (!m_transform->InputPin()->IsConnected())
        return E_UNEXPECTED;
    const HRESULT hr = m_transform->CheckConnect(PINDIR_OUTPUT, pin);
    return FAILED(hr) ? hr : CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    (void)m_transform->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receive)
{
    const HRESULT hr = m_transform->CompleteConnect(PINDIR_OUTPUT, receive);
    return FAILED(hr) ? hr : CBaseOutputPin::CompleteConnect(receive);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    return m_transform->DecideBufferSize(allocator, request);
}

CTransformFilter::CTransformFilter(const CLSID& clsid, std::recursive_mutex* lock) : CBaseFilter(clsid, lock)
{
    // Both pins share the filter's lock. A derived constructor may replace one afterwards, as
    // CTransInPlaceFilter does with the output.
    m_input = std::make_unique<CTransformInputPin>(this, m_lock, u"XForm In");
    m_output = std::make_unique<CTransformOutputPin>(this, m_lock, u"XForm Out");
}

CTransformFilter::~CTransformFilter() = default;

CBasePin* CTransformFilter::GetPin(int n)
{
    if (n == 0)
        return m_input.get();
    if (n == 1)
        return m_output.get();
    return nullptr;
}

HRESULT CTransformFilter::Stop()
{
    const std::lock_guard guard(*m_lock);
    if (m_state == State_Stopped)
        return S_OK;
    // Inactive first, so that a Receive blocked downstream returns, then
    // stop streaming once no Receive runs.
    const HRESULT hr = CBaseFilter::Stop();
    const std::lock_guard receive(m_receiveLock);
    // Set only after StartStreaming succeeded. A filter paused with a pin unconnected did not
    // start, and so gets no StopStreaming.
    if (m_streaming) {
        (void)StopStreaming();
        m_streaming = false;
    }
    return hr;
}

HRESULT CTransformFilter::Pause()
{
    const std::lock_guard guard(*m_lock);
    // Only the step out of Stopped starts streaming; going from running to paused does not repeat
    // it. It comes before the base's Pause, and a failure returns without changing the state.
    if (m_state == State_Stopped && m_input->IsConnected() && m_output->IsConnected()) {
        const HRESULT hr = StartStreaming();
        if (FAILED(hr))
            return hr;
        m_streaming = true;
    }
    return CBaseFilter::Pause();
}

HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*)
{
    // Reached when a filter neither overrides this form nor replaces Receive, as the in-place
    // filter does; the first sample then fails.
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* in, IMediaSample** out)
{
    IMediaSample* sample = nullptr;
    // Can block until a buffer is free, and fails once the allocator is decommitted.
    const HRESULT hr = m_output->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // With VFW_S_NO_STOP_TIME only the start is valid, so only the start is copied. On other
    // answers no time is set on the output.
    const HRESULT timed = in->GetTime(&start, &stop);
    if (timed == S_OK)
        sample->SetTime(&start, &stop);
    else if (timed == VFW_S_NO_STOP_TIME)
        sample->SetTime(&start, nullptr);
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    if (in->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        sample->SetMediaTime(&mediaStart, &mediaStop);
    // These answer S_OK (0) for yes and S_FALSE (1) for no; passed on directly as a BOOL they
    // would mean the opposite.
    sample->SetSyncPoint(in->IsSyncPoint() == S_OK);
    sample->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    sample->SetPreroll(in->IsPreroll() == S_OK);
    *out = sample;
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample)
{
    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(sample, &out);
    if (FAILED(hr))
        return hr;
    hr = Transform(sample, out);
    // S_FALSE from Transform becomes S_OK below, because upstream would take S_FALSE as a request
    // to stop sending. Errors go back unchanged.
    if (hr == S_OK)
        hr = m_output->Deliver(out);
    else if (hr == S_FALSE)
        hr = S_OK; // nothing to deliver for this one
    // Drops the reference from InitializeOutputSample whether or not the sample was delivered;
    // otherwise the allocator would run out of buffers.
    out->Release();
    return hr;
}

HRESULT CTransformFilter::EndOfStream()
{
    // An override that holds back output has to deliver it before calling this, as no sample may
    // follow the end of the stream.
    return m_output->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush()
{
    // The input pin calls this without the receive lock, so an override may run while Transform is
    // working on another thread.
    return m_output->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush()
{
    return m_output->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // Passed on unchanged; a filter that shifts sample times has to adjust the segment in an
    // override.
    return m_output->DeliverNewSegment(start, stop, rate);
}

} // namespace platform
