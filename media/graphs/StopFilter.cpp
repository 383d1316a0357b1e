/*
 * Lets a stream run up to a stop time and then ends it early. Receive compares a sample's start
 * with m_stop and sets m_ended on the first one past it; EndOfStream reads that flag so that a
 * second end is not passed on, and EndFlush clears it for the next run.
 */
#include "media/graphs/StopFilter.h"

#include "platform/dshow/FilterFactory.h"

using namespace platform;

StopFilter::StopFilter() : CTransInPlaceFilter(CLSID_StopFilter)
{
    m_input = std::make_unique<CTransformInputPin>(this, m_lock, u"Input");
}

HRESULT StopFilter::SetStopTime(const REFERENCE_TIME* stop)
{
    if (!stop)
        return E_POINTER;
    const std::lock_guard guard(ReceiveLock());
    m_stop = *stop;
    return S_OK;
}

HRESULT StopFilter::Receive(IMediaSample* sample)
{
    if (m_ended)
        return S_FALSE;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr))
        return hr;
    // The limit is inclusive: with a stop of 100, a start of 100 passes and 101 ends the stream.
    if (start <= m_stop)
        return CTransInPlaceFilter::Receive(sample);
    (void)m_output->DeliverEndOfStream();
    m_ended = true;
    return S_FALSE;
}

HRESULT StopFilter::EndOfStream()
{
    if (m_ended)
        return S_OK;
    return CTransInPlaceFilter::EndOfStream();
}

HRESULT StopFilter::EndFlush()
{
    // A seek starts the stream again.
    m_ended = false;
    return CTransInPlaceFilter::EndFlush();
}

HRESULT CreateStopFilter(IBaseFilter** filter)
{
    return MakeFilter<StopFilter>(filter);
}
