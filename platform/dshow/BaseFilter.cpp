/*
 * Implements the common part of a media filter: its state, clock, graph and name, and the handling
 * of the pins that GetPinCount and GetPin supply. Pause activates the connected pins of a stopped
 * filter, Run goes through Pause when needed and then runs them, and Stop makes them inactive.
 * State changes and pin walks happen under m_lock. StreamTime combines the clock from
 * SetSyncSource with the start time that Run stored.
 */
#include "platform/dshow/BaseFilter.h"

#include "platform/com/WideText.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/Enumerators.h"

#include <algorithm>
#include <vector>

namespace platform {

// A mutex passed in is shared, not owned, and must outlive the filter; without one the filter
// locks its own.
CBaseFilter::CBaseFilter(const CLSID& clsid, std::recursive_mutex* lock)
    : m_lock(lock ? lock : &m_ownLock), m_clsid(clsid)
{
}

CBaseFilter::~CBaseFilter()
{
    if (m_clock)
        m_clock->Release();
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // IUnknown is answered through IBaseFilter because the filter has several interface bases, and
    // COM identity needs the same pointer from each such query.
    if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    if (iid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT CBaseFilter::Stop()
{
    const std::lock_guard guard(*m_lock);
    HRESULT result = S_OK;
    if (m_state != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Inactive();
                // A failing pin does not end the loop, so the remaining pins still become
                // inactive. The first failure is the one returned, and the filter counts as
                // stopped either way.
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    m_state = State_Stopped;
    return result;
}

HRESULT CBaseFilter::Pause()
{
    const std::lock_guard guard(*m_lock);
    // Pins are activated only on the way up from stopped; pausing a running filter just changes
    // the state.
    if (m_state == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_state = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start)
{
    const std::lock_guard guard(*m_lock);
    m_start = start;
    if (m_state == State_Stopped) {
        // Pins must be active before they run, so a stopped filter passes through Pause first.
        // Pause takes m_lock again, which works because the mutex is recursive.
        const HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_state != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Run(start);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_state = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    const std::lock_guard guard(*m_lock);
    // The new clock gains its reference before the old one loses its own, so setting the same
    // clock again cannot destroy it in between.
    if (clock)
        clock->AddRef();
    if (m_clock)
        m_clock->Release();
    m_clock = clock;
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    *clock = m_clock;
    if (m_clock)
        m_clock->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins)
{
    if (!pins)
        return E_POINTER;
    std::vector<IPin*> list;
    {
        const std::lock_guard guard(*m_lock);
        for (int i = 0; i < GetPinCount(); ++i)
            if (CBasePin* pin = GetPin(i))
                list.push_back(pin);
    }
    *pins = CreatePinEnumerator(list);
    return S_OK;
}

HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin)
{
    if (!id || !pin)
        return E_POINTER;
    *pin = nullptr;
    const std::lock_guard guard(*m_lock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && candidate->Name() == std::u16string_view(id)) {
            // The caller gets a reference of its own and has to release it.
            candidate->AddRef();
            *pin = candidate;
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    *info = FILTER_INFO{};
    // Keeps one unit free for the terminating zero, which the cleared FILTER_INFO already holds; a
    // longer name is cut.
    const std::size_t length = std::min<std::size_t>(m_name.size(), MAX_FILTER_NAME - 1);
    std::copy_n(m_name.data(), length, info->achName);
    info->pGraph = m_graph;
    // The caller must release pGraph when it is not null.
    if (m_graph)
        m_graph->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    const std::lock_guard guard(*m_lock);
    // No reference is taken: the graph holds its filters, and a counted pointer back would keep
    // both alive for good. A null graph means the filter leaves, and its name is cleared with it.
    m_graph = graph;
    m_name = graph && name ? std::u16string(name) : std::u16string();
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPCWSTR*)
{
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    IFilterGraph* graph = m_graph;
    // Without a graph or an event sink the event is dropped, and S_FALSE reports that without
    // counting as a failure.
    if (!graph)
        return S_FALSE;
    IMediaEventSink* sink = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) || !sink)
        return S_FALSE;
    // The graph counts completions per renderer.
    if (code == EC_COMPLETE)
        param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    const HRESULT hr = sink->Notify(code, param1, param2);
    sink->Release();
    return hr;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& time)
{
    // The clock is referenced under the lock but asked outside it, so GetTime does not hold up the
    // filter's other calls, and a SetSyncSource in the meantime cannot free the clock in use.
    IReferenceClock* clock = nullptr;
    {
        const std::lock_guard guard(*m_lock);
        clock = m_clock;
        if (clock)
            clock->AddRef();
    }
    if (!clock)
        return VFW_E_NO_CLOCK;
    const HRESULT hr = clock->GetTime(&time);
    clock->Release();
    // Stream time counts from the start given to Run: a clock at 5,000,000 with a start of
    // 3,000,000 gives 2,000,000. Before the start is reached the result is negative.
    if (SUCCEEDED(hr))
        time -= m_start;
    return hr;
}

} // namespace platform
