/*
 * Builds a graph of media filters, connects them by searching the available filter classes, runs
 * them against a clock and passes seeks on to the renderers. AddFilter is the way in for each
 * filter; Connect and Render add candidates through it and remove those that lead nowhere. State
 * changes go to the filters from the renderers back to the sources. Renderers report their end
 * through Notify, which feeds GetEvent and WaitForCompletion. m_lock guards the filters and the
 * state and is taken again by nested calls, so it must be recursive; m_eventLock guards events and
 * completion and is taken after m_lock where both are held.
 */
#include "platform/dshow/FilterGraph.h"

#include "core/threads/Clock.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Enumerators.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/ReferenceClock.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

namespace platform {

namespace {

// Intelligent connection stops looking this many filters deep.
constexpr int kMaxChainDepth = 4;
// StopWhenReady waits this long for the renderers before it stops anyway.
constexpr LONG kStopWhenReadyMs = 10000;

// Needs both a success code and a pin, so a failing ConnectedTo counts as unconnected; the peer's
// reference is dropped on return.
bool IsConnected(IPin* pin)
{
    ComPtr<IPin> peer;
    return SUCCEEDED(pin->ConnectedTo(peer.Out())) && peer;
}

// Connects `out` to the filter's first free input pin.
bool JoinFirstFreeInput(IPin* out, IBaseFilter* filter)
{
    // The first free input decides: if it refuses the connection, the result is false and further
    // inputs are not tried.
    for (const ComPtr<IPin>& pin : PinsOf(filter))
        if (DirectionOf(pin.Get()) == PINDIR_INPUT && !IsConnected(pin.Get()))
            return SUCCEEDED(out->Connect(pin.Get(), nullptr));
    return false;
}

// Breaks every connection of the filter, both ends. Pins are looked up
// again after each break: breaking one may take others away (a splitter's
// outputs go with its input).
void DisconnectAll(IBaseFilter* filter)
{
    // The limit ends the loop even if some pin still reports a peer after its Disconnect.
    for (int guard = 0; guard < 1024; ++guard) {
        ComPtr<IPin> connected;
        for (const ComPtr<IPin>& pin : PinsOf(filter)) {
            if (IsConnected(pin.Get())) {
                connected = pin;
                break;
            }
        }
        if (!connected)
            return;
        // The peer is fetched before either end lets go, because afterwards this pin can no longer
        // name it. Disconnect acts on one end, so both are called.
        ComPtr<IPin> peer;
        if (SUCCEEDED(connected->ConnectedTo(peer.Out())) && peer)
            (void)peer->Disconnect();
        (void)connected->Disconnect();
    }
}

// A filter without IAMFilterMiscFlags counts as no renderer, which leaves it out of the completion
// count and of seeking.
bool IsRenderer(IBaseFilter* filter)
{
    ComPtr<IAMFilterMiscFlags> flags;
    if (FAILED(filter->QueryInterface(IID_IAMFilterMiscFlags, flags.OutVoid())) || !flags)
        return false;
    return (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) != 0;
}

// Returns the extension with its dot and with ASCII letters in lower case: "clips/A.AVI" gives
// ".avi".
std::u16string FileExtension(const std::u16string& path)
{
    const auto slash = path.find_last_of(u"/\\");
    const auto dot = path.rfind(u'.');
    // A dot before the last slash belongs to a folder, so "v1.2/clip" has no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    std::u16string extension = path.substr(dot);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return extension;
}

} // namespace

// Goes by the name alone and does not open the file; a null name gets the demultiplexing source.
const CLSID& FileSourceClass(LPCWSTR file)
{
    return file && FileExtension(file) == u".avi" ? CLSID_AsyncReader : CLSID_MediaDemuxSource;
}

// The graph's IMediaFilter, an object of its own because its Run, Pause,
// Stop and GetState have the shapes of a filter's, not IMediaControl's.
class CFilterGraph::MediaFilter : public CUnknown, public IMediaFilter {
public:
    // The graph is passed to CUnknown as the outer object, so references taken on this helper
    // count on the graph and keep it alive.
    DECLARE_IUNKNOWN
    explicit MediaFilter(CFilterGraph* graph) : CUnknown(static_cast<IGraphBuilder*>(graph)), m_graph(graph) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IMediaFilter || iid == IID_IPersist)
            return GetInterface(static_cast<IMediaFilter*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_FilterGraph;
        return S_OK;
    }
    HRESULT Stop() override { return m_graph->Stop(); }
    HRESULT Pause() override { return m_graph->Pause(); }
    HRESULT Run(REFERENCE_TIME start) override { return m_graph->RunAt(start); }
    // Answers from the recorded state without waiting and ignores the time-out;
    // CFilterGraph::GetState is the call that asks the filters.
    HRESULT GetState(DWORD, FILTER_STATE* state) override
    {
        if (!state)
            return E_POINTER;
        *state = m_graph->GraphState();
        return S_OK;
    }
    HRESULT SetSyncSource(IReferenceClock* clock) override { return m_graph->SetSyncSource(clock); }
    HRESULT GetSyncSource(IReferenceClock** clock) override { return m_graph->GetSyncSource(clock); }

private:
    // A plain pointer, since the graph owns this object through m_mediaFilter; a counted reference
    // back would keep the graph from ever being destroyed.
    CFilterGraph* m_graph;
};

// The graph starts with a system clock, so filters have a time source even if the caller never
// sets one. That reference is released by the destructor or by SetSyncSource.
CFilterGraph::CFilterGraph(Clock& clock)
    : m_steady(clock), m_clock(CreateSystemClock(clock)), m_mediaFilter(std::make_unique<MediaFilter>(this))
{
}

CFilterGraph::~CFilterGraph()
{
    (void)Stop();
    // All connections are broken before the first filter is released, so no pin has to let go of a
    // peer that is already gone.
    for (const Entry& entry : m_filters)
        DisconnectAll(entry.filter);
    for (const Entry& entry : m_filters) {
        (void)entry.filter->SetSyncSource(nullptr);
        (void)entry.filter->JoinFilterGraph(nullptr, nullptr);
        // Matches the AddRef in AddFilter.
        entry.filter->Release();
    }
    if (m_clock)
        m_clock->Release();
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph)
        return GetInterface(static_cast<IGraphBuilder*>(this), object);
    if (iid == IID_IMediaControl)
        return GetInterface(static_cast<IMediaControl*>(this), object);
    if (iid == IID_IMediaEvent || iid == IID_IMediaEventEx)
        return GetInterface(static_cast<IMediaEventEx*>(this), object);
    if (iid == IID_IAMGraphStreams)
        return GetInterface(static_cast<IAMGraphStreams*>(this), object);
    if (iid == IID_IBasicAudio || iid == IID_IBasicVideo || iid == IID_IVideoWindow)
        return QueryRenderers(iid, object);
    if (iid == IID_IMediaEventSink)
        return GetInterface(static_cast<IMediaEventSink*>(this), object);
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    if (iid == IID_IMediaFilter || iid == IID_IPersist)
        return GetInterface(static_cast<IMediaFilter*>(m_mediaFilter.get()), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// The pointer belongs to a filter, not to the graph: the first one in order of adding that
// supports the interface answers. The query fails until such a filter has been added, so ask after
// the graph is built.
HRESULT CFilterGraph::QueryRenderers(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const std::lock_guard guard(m_lock);
    for (const Entry& entry : m_filters) {
        if (SUCCEEDED(entry.filter->QueryInterface(iid, object)))
            return S_OK;
    }
    return E_NOINTERFACE;
}

// The caller holds m_lock.
bool CFilterGraph::Contains(IBaseFilter* filter)
{
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter == filter; });
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name)
{
    if (!filter)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    // The same object twice is refused; a mere clash of names is settled below by choosing another
    // name.
    if (Contains(filter))
        return VFW_E_DUPLICATE_NAME;
    std::u16string wanted = name ? std::u16string(name) : u"Filter";
    const auto taken = [&](const std::u16string& text) {
        return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.name == text; });
    };
    HRESULT result = S_OK;
    if (taken(wanted)) {
        std::u16string unique;
        for (int n = 1;; ++n) {
            // Adding 10000 and cutting the first digit pads the number to four digits: n = 1 gives
            // "10001", then "0001", so a second "Filter" becomes "Filter 0001".
            std::string digits = std::to_string(10000 + n).substr(1);
            unique = wanted + u" " + std::u16string(digits.begin(), digits.end());
            if (!taken(unique))
                break;
        }
        wanted = unique;
        result = VFW_S_DUPLICATE_NAME;
    }
    // The filter hears of its graph and name first. If it refuses, nothing has been recorded or
    // counted yet and there is nothing to undo.
    const HRESULT joined = filter->JoinFilterGraph(this, wanted.c_str());
    if (FAILED(joined))
        return joined;
    filter->AddRef();
    m_filters.push_back({filter, wanted});
    (void)filter->SetSyncSource(m_clock);
    return result;
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter)
{
    const std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter == filter; });
    if (found == m_filters.end())
        return VFW_E_NOT_FOUND;
    (void)filter->Stop();
    // Has to follow Stop, since DirectShow pins refuse to disconnect while their filter is active.
    DisconnectAll(filter);
    (void)filter->SetSyncSource(nullptr);
    (void)filter->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(found);
    // Released last, because this may destroy the filter; a caller that goes on using it needs a
    // reference of its own.
    filter->Release();
    return S_OK;
}

HRESULT CFilterGraph::EnumFilters(IEnumFilters** filters)
{
    if (!filters)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    // Plain pointers are enough here: the enumerator takes its own references while m_lock still
    // keeps the filters in place.
    std::vector<IBaseFilter*> list;
    for (const Entry& entry : m_filters)
        list.push_back(entry.filter);
    *filters = CreateFilterEnumerator(list);
    return S_OK;
}

HRESULT CFilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter)
{
    if (!name || !filter)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    for (const Entry& entry : m_filters) {
        if (entry.name == name) {
            entry.filter->AddRef();
            *filter = entry.filter;
            return S_OK;
        }
    }
    *filter = nullptr;
    return VFW_E_NOT_FOUND;
}

// Connects exactly these two pins and adds no filters. The output pin leads the negotiation, which
// is why the directions are checked first; a null type leaves the choice to the pins.
HRESULT CFilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type)
{
    if (!out || !in)
        return E_POINTER;
    if (DirectionOf(out) != PINDIR_OUTPUT || DirectionOf(in) != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    const std::lock_guard guard(m_lock);
    return out->Connect(in, type);
}

HRESULT CFilterGraph::Reconnect(IPin*)
{
    return E_NOTIMPL;
}

HRESULT CFilterGraph::Disconnect(IPin* pin)
{
    if (!pin)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    // Breaks this end only; the peer needs a Disconnect of its own.
    return pin->Disconnect();
}

HRESULT CFilterGraph::SetDefaultSyncSource()
{
    // Attach takes over the reference from the creation, and SetSyncSource adds the graph's own,
    // so the local one may go at the end.
    ComPtr<IReferenceClock> clock = ComPtr<IReferenceClock>::Attach(CreateSystemClock(m_steady));
    return SetSyncSource(clock.Get());
}

// Collects the filters worth trying on `out`, best merit first: those that accept at least one of
// the media types the pin offers. A pin that offers no type gets no candidates.
std::vector<RegisteredFilter> CFilterGraph::Candidates(IPin* out)
{
    std::vector<CMediaType> offered;
    ComPtr<IEnumMediaTypes> types;
    if (SUCCEEDED(out->EnumMediaTypes(types.Out())) && types) {
        AM_MEDIA_TYPE* type = nullptr;
        while (types->Next(1, &type, nullptr) == S_OK) {
            offered.emplace_back(*type);
            DeleteMediaType(type);
        }
    }
    std::vector<RegisteredFilter> all = SystemFilters();
    for (RegisteredFilter& filter : ReadRegisteredFilters()) {
        // A registered filter with the class id of a system filter is left out, so the system's
        // entry is the one used.
        const bool known = std::any_of(all.begin(), all.end(), [&](const RegisteredFilter& f) { return f.clsid == filter.clsid; });
        if (!known)
            all.push_back(std::move(filter));
    }
    std::vector<RegisteredFilter> chosen;
    for (RegisteredFilter& filter : all) {
        if (filter.merit <= MERIT_DO_NOT_USE)
            continue;
        const bool fits = std::any_of(offered.begin(), offered.end(),
                                      [&](const CMediaType& t) { return filter.AcceptsInput(t.majortype, t.subtype); });
        if (fits)
            chosen.push_back(std::move(filter));
    }
    // The sort is stable, so among equal merits the system filters stay ahead of the registered
    // ones.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const RegisteredFilter& a, const RegisteredFilter& b) { return a.merit > b.merit; });
    return chosen;
}

HRESULT CFilterGraph::AddCandidate(const RegisteredFilter& candidate, IBaseFilter** filter)
{
    HRESULT hr = CoCreateMediaInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                       reinterpret_cast<void**>(filter));
    if (FAILED(hr))
        return hr;
    // On success the caller's reference stands beside the one the graph took; on failure the
    // caller's is released and the pointer cleared, so nothing is left to clean up.
    hr = AddFilter(*filter, candidate.name.c_str());
    if (FAILED(hr)) {
        (*filter)->Release();
        *filter = nullptr;
    }
    return hr;
}

HRESULT CFilterGraph::Connect(IPin* out, IPin* in)
{
    if (!out || !in)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    // A direct connection is tried first, so filters are put in between only when the two pins
    // cannot agree.
    if (SUCCEEDED(ConnectDirect(out, in, nullptr)))
        return S_OK;
    return ConnectVia(out, in, 0);
}

// A depth-first search with backtracking. Each candidate is added to the graph and joined to
// `out`, then its free outputs are tried on `in`, first directly and then through further filters.
// A candidate that fails is removed, which also frees `out` for the next one.
HRESULT CFilterGraph::ConnectVia(IPin* out, IPin* in, int depth)
{
    // With a limit of 4, depths 0 to 3 each add one filter, so at most four filters stand between
    // the two pins.
    if (depth >= kMaxChainDepth)
        return VFW_E_CANNOT_CONNECT;
    for (const RegisteredFilter& candidate : Candidates(out)) {
        ComPtr<IBaseFilter> filter;
        if (FAILED(AddCandidate(candidate, filter.Out())))
            continue;
        if (JoinFirstFreeInput(out, filter.Get())) {
            for (const ComPtr<IPin>& next : PinsOf(filter.Get())) {
                if (DirectionOf(next.Get()) != PINDIR_OUTPUT || IsConnected(next.Get()))
                    continue;
                if (SUCCEEDED(next->Connect(in, nullptr)) || SUCCEEDED(ConnectVia(next.Get(), in, depth + 1)))
                    return S_OK;
            }
        }
        (void)RemoveFilter(filter.Get());
    }
    return VFW_E_CANNOT_CONNECT;
}

HRESULT CFilterGraph::Render(IPin* out)
{
    if (!out)
        return E_POINTER;
    if (IsConnected(out))
        return VFW_E_ALREADY_CONNECTED;
    const std::lock_guard guard(m_lock);
    return RenderVia(out, 0);
}

// Searches like ConnectVia but without a given end: a branch is finished when it reaches a filter
// that has no output pins.
HRESULT CFilterGraph::RenderVia(IPin* out, int depth)
{
    if (depth >= kMaxChainDepth)
        return VFW_E_CANNOT_RENDER;
    for (const RegisteredFilter& candidate : Candidates(out)) {
        ComPtr<IBaseFilter> filter;
        if (FAILED(AddCandidate(candidate, filter.Out())))
            continue;
        if (JoinFirstFreeInput(out, filter.Get())) {
            int outputs = 0;
            int rendered = 0;
            for (const ComPtr<IPin>& next : PinsOf(filter.Get())) {
                if (DirectionOf(next.Get()) != PINDIR_OUTPUT)
                    continue;
                ++outputs;
                if (SUCCEEDED(RenderVia(next.Get(), depth + 1)))
                    ++rendered;
            }
            // No outputs means the end of the chain. Otherwise one rendered output is enough: a
            // splitter with two streams of which one finds a renderer stays in the graph, with the
            // other left unconnected.
            if (outputs == 0 || rendered > 0)
                return S_OK;
        }
        (void)RemoveFilter(filter.Get());
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT CFilterGraph::RenderFile(LPCWSTR file, LPCWSTR)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = AddSourceFilter(file, file, source.Out());
    if (FAILED(hr))
        return hr;
    // One stream that renders makes the call succeed: a file whose picture plays but whose sound
    // finds no filter still returns S_OK.
    int rendered = 0;
    for (const ComPtr<IPin>& pin : PinsOf(source.Get()))
        if (DirectionOf(pin.Get()) == PINDIR_OUTPUT && SUCCEEDED(Render(pin.Get())))
            ++rendered;
    return rendered > 0 ? S_OK : VFW_E_CANNOT_RENDER;
}

HRESULT CFilterGraph::AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter)
{
    if (!file || !filter)
        return E_POINTER;
    *filter = nullptr;
    ComPtr<IBaseFilter> source;
    // The demultiplexing source offers one pin per stream; the AVI
    // splitter pulls an AVI file's bytes.
    const bool avi = FileSourceClass(file) == CLSID_AsyncReader;
    HRESULT hr = avi ? CreateAsyncFileSource(source.Out()) : CreateDemuxSource(source.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load;
    hr = source.As(IID_IFileSourceFilter, load);
    if (FAILED(hr))
        return hr;
    // The file is loaded before the filter joins the graph, so a file that cannot be opened leaves
    // the graph as it was.
    hr = load->Load(file, nullptr);
    if (FAILED(hr))
        return hr;
    hr = AddFilter(source.Get(), name ? name : file);
    if (FAILED(hr))
        return hr;
    *filter = source.Detach();
    return S_OK;
}

// Lists a filter after all those its outputs lead to: source, decoder, renderer comes out as
// renderer, decoder, source. Starting in this order has each receiver ready before data is sent to
// it, and stopping in this order frees a Receive that waits in a renderer before the filters that
// feed it are stopped. The caller holds m_lock.
std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst()
{
    std::vector<IBaseFilter*> order;
    std::set<IBaseFilter*> seen;
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* filter) {
        // Marked before its outputs are followed, so a filter reached on two paths is listed once
        // and a loop of connections cannot recurse for ever.
        if (!seen.insert(filter).second)
            return;
        for (const ComPtr<IPin>& pin : PinsOf(filter)) {
            ComPtr<IPin> peer;
            if (DirectionOf(pin.Get()) == PINDIR_OUTPUT && SUCCEEDED(pin->ConnectedTo(peer.Out())) && peer)
                if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()); next && Contains(next.Get()))
                    visit(next.Get());
        }
        order.push_back(filter);
    };
    for (const Entry& entry : m_filters)
        visit(entry.filter);
    return order;
}

// Sets how many EC_COMPLETE events Notify has to see before the graph counts as complete. Needed
// when the graph leaves Stopped and on a seek, since the renderers then reach their end anew. The
// caller holds m_lock.
void CFilterGraph::ResetCompletion()
{
    int renderers = 0;
    for (const Entry& entry : m_filters)
        if (IsRenderer(entry.filter))
            ++renderers;
    const std::lock_guard events(m_eventLock);
    m_renderersPending = renderers;
    m_completed = false;
    m_completionCode = 0;
}

// Returns at the first failure with the filters before it already paused, and leaves m_state
// alone; Run and Pause answer a failure by stopping the whole graph.
HRESULT CFilterGraph::PauseFilters()
{
    for (IBaseFilter* filter : DownstreamFirst()) {
        const HRESULT hr = filter->Pause();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CFilterGraph::RunFilters(REFERENCE_TIME start)
{
    // The clock time at which stream time is zero. With a start of 5000000 and the clock at
    // 8000000 the stream stands at 3000000, or 0.3 s.
    m_start = start;
    for (IBaseFilter* filter : DownstreamFirst()) {
        const HRESULT hr = filter->Run(start);
        if (FAILED(hr))
            return hr;
    }
    m_state = State_Running;
    ReportState(State_Running);
    return S_OK;
}

HRESULT CFilterGraph::Run()
{
    const std::lock_guard guard(m_lock);
    if (m_state == State_Running)
        return S_OK;
    // From Stopped the filters are paused first, which lets data start to flow to the renderers
    // before a start time is chosen.
    if (m_state == State_Stopped) {
        ResetCompletion();
        m_pausedAt = 0;
        const HRESULT hr = PauseFilters();
        if (FAILED(hr)) {
            (void)Stop();
            return hr;
        }
        m_state = State_Paused;
    }
    REFERENCE_TIME now = 0;
    // Taking off the stream time already played resumes where the pause began: a clock of 90000000
    // and m_pausedAt of 20000000 give a start of 70000000, so the stream goes on at 2 s.
    if (m_clock && SUCCEEDED(m_clock->GetTime(&now)))
        return RunFilters(now - m_pausedAt);
    return RunFilters(0);
}

// Serves IMediaFilter::Run, where the caller chooses the start time instead of having it worked
// out from the clock.
HRESULT CFilterGraph::RunAt(REFERENCE_TIME start)
{
    const std::lock_guard guard(m_lock);
    if (m_state == State_Stopped) {
        ResetCompletion();
        const HRESULT hr = PauseFilters();
        if (FAILED(hr))
            return hr;
    }
    return RunFilters(start);
}

HRESULT CFilterGraph::Pause()
{
    const std::lock_guard guard(m_lock);
    if (m_state == State_Paused)
        return S_OK;
    if (m_state == State_Stopped) {
        ResetCompletion();
        m_pausedAt = 0;
    } else {
        REFERENCE_TIME now = 0;
        // Keeps the stream time reached so that Run can take it off again: a clock of 90000000 and
        // m_start of 70000000 give 20000000. Without a readable clock it is 0.
        m_pausedAt = m_clock && SUCCEEDED(m_clock->GetTime(&now)) ? now - m_start : 0;
    }
    const HRESULT hr = PauseFilters();
    if (FAILED(hr)) {
        (void)Stop();
        return hr;
    }
    m_state = State_Paused;
    ReportState(State_Paused);
    return S_OK;
}

// Goes on after a failure so that every filter is told to stop, and returns the first failure. The
// filters are stopped even when m_state is already Stopped, because Run and Pause use this to undo
// a pause that failed halfway.
HRESULT CFilterGraph::Stop()
{
    const std::lock_guard guard(m_lock);
    HRESULT result = S_OK;
    for (IBaseFilter* filter : DownstreamFirst()) {
        const HRESULT hr = filter->Stop();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    // The event is sent on a real change of state, so stopping a stopped graph reports nothing.
    if (m_state != State_Stopped) {
        m_state = State_Stopped;
        ReportState(State_Stopped);
    }
    return result;
}

HRESULT CFilterGraph::GetState(LONG timeoutMs, OAFilterState* state)
{
    if (!state)
        return E_POINTER;
    // The filters are collected with references and asked after m_lock is released. A filter may
    // wait for its first sample until the time-out, and other threads must be able to use the
    // graph, even to stop it, in the meantime.
    std::vector<ComPtr<IBaseFilter>> filters;
    {
        const std::lock_guard guard(m_lock);
        *state = m_state;
        for (const Entry& entry : m_filters)
            filters.push_back(ComPtr<IBaseFilter>::Share(entry.filter));
    }
    HRESULT result = S_OK;
    for (const ComPtr<IBaseFilter>& filter : filters) {
        FILTER_STATE filterState = State_Stopped;
        // The time-out applies to each filter in turn, not to the whole loop. INFINITE, -1,
        // becomes 0xFFFFFFFF in the cast.
        const HRESULT hr = filter->GetState(static_cast<DWORD>(timeoutMs), &filterState);
        if (FAILED(hr))
            return hr;
        // One unfinished filter makes the whole answer intermediate, while the loop goes on so
        // that a later failure is still found.
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = VFW_S_STATE_INTERMEDIATE;
    }
    return result;
}

HRESULT CFilterGraph::RenderFile(BSTR file)
{
    return RenderFile(file, nullptr);
}

HRESULT CFilterGraph::AddSourceFilter(BSTR file, IUnknown** filter)
{
    if (!filter)
        return E_POINTER;
    // Starts as null because AddSourceFilter returns without touching it when `file` is null, and
    // the value is handed to the caller either way.
    IBaseFilter* source = nullptr;
    const HRESULT hr = AddSourceFilter(file, file, &source);
    *filter = source;
    return hr;
}

// Pausing brings a first sample to the renderers, so a video renderer can show the picture at the
// current position before the graph stops. The result of the wait is ignored: a graph that is not
// ready is stopped too.
HRESULT CFilterGraph::StopWhenReady()
{
    HRESULT hr = Pause();
    if (FAILED(hr))
        return hr;
    OAFilterState state = 0;
    (void)GetState(kStopWhenReadyMs, &state);
    return Stop();
}

HRESULT CFilterGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs)
{
    if (!code || !param1 || !param2)
        return E_POINTER;
    std::unique_lock lock(m_eventLock);
    const auto ready = [this] { return !m_events.empty(); };
    const Clock::TimePoint deadline =
        timeoutMs == INFINITE ? Clock::kNever : m_steady.Deadline(std::chrono::milliseconds(timeoutMs));
    // The wait gives up m_eventLock, so Notify can add an event meanwhile. E_ABORT means that the
    // time ran out with the queue still empty.
    if (!m_steady.WaitUntil(m_eventChanged, lock, deadline, ready))
        return E_ABORT;
    const Event event = m_events.front();
    m_events.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

// Waits on the completion flag and not on the queue, so it also works after GetEvent has taken the
// EC_COMPLETE event, and it leaves a queued one for GetEvent.
HRESULT CFilterGraph::WaitForCompletion(LONG timeoutMs, LONG* code)
{
    if (!code)
        return E_POINTER;
    std::unique_lock lock(m_eventLock);
    const Clock::TimePoint deadline =
        timeoutMs == INFINITE ? Clock::kNever : m_steady.Deadline(std::chrono::milliseconds(timeoutMs));
    if (!m_steady.WaitUntil(m_eventChanged, lock, deadline, [this] { return m_completed; })) {
        *code = 0;
        return E_ABORT;
    }
    *code = m_completionCode;
    return S_OK;
}

// For EC_COMPLETE this makes Notify queue each renderer's event as it comes, without counting, and
// such events no longer end WaitForCompletion. For EC_STATE_CHANGE the default is silence, so
// cancelling it turns the events on. Other codes are accepted without effect.
HRESULT CFilterGraph::CancelDefaultHandling(LONG code)
{
    const std::lock_guard lock(m_eventLock);
    if (code == EC_COMPLETE)
        m_defaultComplete = false;
    else if (code == EC_STATE_CHANGE)
        m_reportStateChange = true;
    return S_OK;
}

HRESULT CFilterGraph::RestoreDefaultHandling(LONG code)
{
    const std::lock_guard lock(m_eventLock);
    if (code == EC_COMPLETE)
        m_defaultComplete = true;
    else if (code == EC_STATE_CHANGE)
        m_reportStateChange = false;
    return S_OK;
}

HRESULT CFilterGraph::SetNotifyWindow(MessageTargetRef window, LONG message, LONG_PTR instanceData)
{
    const std::lock_guard lock(m_eventLock);
    m_notifyWindow = std::move(window);
    m_notifyMessage = message;
    m_notifyData = instanceData;
    return S_OK;
}

HRESULT CFilterGraph::SyncUsingStreamOffset(BOOL useOffset)
{
    const std::lock_guard lock(m_eventLock);
    m_syncUsingStreamOffset = useOffset != 0;
    return S_OK;
}

void CFilterGraph::ReportState(FILTER_STATE state)
{
    bool report = false;
    {
        // The flag is copied under the lock and the lock released, because QueueEvent takes the
        // same lock itself.
        const std::lock_guard lock(m_eventLock);
        report = m_reportStateChange;
    }
    if (report)
        QueueEvent(EC_STATE_CHANGE, state, 0);
}

void CFilterGraph::QueueEvent(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    MessageTargetRef window;
    Message notice;
    {
        const std::lock_guard lock(m_eventLock);
        m_events.push_back({code, param1, param2});
        // The window and message are copied under the lock so that the post below can be made
        // without it, and a SetNotifyWindow from another thread cannot change them halfway.
        window = m_notifyWindow;
        notice = {static_cast<std::uint32_t>(m_notifyMessage), 0, static_cast<std::uintptr_t>(m_notifyData), nullptr};
    }
    // GetEvent and WaitForCompletion wait on this one variable for different conditions, so waking
    // a single thread could wake the wrong one.
    m_eventChanged.notify_all();
    // A window that is gone or never set is simply not told.
    (void)PostMessage(window, std::move(notice));
}

// With two renderers the first EC_COMPLETE lowers the count from 2 to 1 and returns with nothing
// queued; the second brings it to 0, marks the graph complete and queues one event for both.
HRESULT CFilterGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    {
        const std::lock_guard lock(m_eventLock);
        if (code == EC_COMPLETE && m_defaultComplete) {
            // The graph is complete once every renderer is.
            if (--m_renderersPending > 0 || m_completed)
                return S_OK;
            m_completed = true;
            m_completionCode = EC_COMPLETE;
            param1 = S_OK;
            param2 = 0;
        } else if ((code == EC_ERRORABORT || code == EC_USERABORT) && !m_completed) {
            // The first completion keeps its code: a later abort is still queued as an event but
            // does not change what WaitForCompletion returns.
            m_completed = true;
            m_completionCode = code;
        }
    }
    // Comes after the completion fields are set, since the wake-up in QueueEvent is also what lets
    // WaitForCompletion look at them again.
    QueueEvent(code, param1, param2);
    return S_OK;
}

// The pointers carry references that the caller must release, as FirstSeeker and SetPositions do.
// Renderers are asked because seeking requests travel upstream from them. The caller holds m_lock.
std::vector<IMediaSeeking*> CFilterGraph::Seekers()
{
    std::vector<IMediaSeeking*> seekers;
    for (const Entry& entry : m_filters) {
        if (!IsRenderer(entry.filter))
            continue;
        IMediaSeeking* seeking = nullptr;
        if (SUCCEEDED(entry.filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) && seeking)
            seekers.push_back(seeking);
    }
    return seekers;
}

namespace {

// Asks the seekers in turn and answers the first success; E_NOTIMPL when
// none does.
template <class Call>
HRESULT FirstSeeker(const std::vector<IMediaSeeking*>& seekers, Call call)
{
    HRESULT result = E_NOTIMPL;
    for (IMediaSeeking* seeking : seekers) {
        // After a success the remaining seekers are not asked, but the loop still runs to its end
        // to release them.
        if (FAILED(result))
            result = call(seeking);
        seeking->Release();
    }
    return result;
}

} // namespace

HRESULT CFilterGraph::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    return FirstSeeker(Seekers(), [&](IMediaSeeking* s) { return s->GetCapabilities(capabilities); });
}

HRESULT CFilterGraph::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    return FirstSeeker(Seekers(), [&](IMediaSeeking* s) { return s->GetDuration(duration); });
}

HRESULT CFilterGraph::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    return FirstSeeker(Seekers(), [&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}

HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    bool complete = false;
    {
        const std::lock_guard events(m_eventLock);
        complete = m_completed && m_completionCode == EC_COMPLETE;
    }
    // A graph that played to its end stands at its stop position, as a
    // player that compares the position with the duration expects.
    if (complete && SUCCEEDED(FirstSeeker(Seekers(), [&](IMediaSeeking* s) { return s->GetStopPosition(current); })))
        return S_OK;
    if (SUCCEEDED(FirstSeeker(Seekers(), [&](IMediaSeeking* s) { return s->GetCurrentPosition(current); })))
        return S_OK;
    // Used when no renderer gives a position: the last absolute seek plus the stream time since
    // then. A seek to 300000000 and 20000000 of stream time give 320000000, or 32 s. While the
    // graph is not running m_pausedAt stands in, and a time before the start counts as zero.
    REFERENCE_TIME streamTime = m_pausedAt;
    REFERENCE_TIME now = 0;
    if (m_state == State_Running && m_clock && SUCCEEDED(m_clock->GetTime(&now)))
        streamTime = now - m_start;
    *current = m_position + std::max<REFERENCE_TIME>(streamTime, 0);
    return S_OK;
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    const std::lock_guard guard(m_lock);
    const bool running = m_state == State_Running;
    // A running graph holds still while its sources move, then runs again
    // with the stream time starting over at the new position.
    if (running)
        (void)PauseFilters();
    // A new position lets the renderers reach their end again, so the completion count starts
    // over; a call that moves just the stop position keeps it.
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning)
        ResetCompletion();
    HRESULT result = E_NOTIMPL;
    // All renderers get the seek, not just the first that accepts, since they may be fed by
    // different sources. The first success is returned, or the last failure if none succeeds.
    for (IMediaSeeking* seeking : Seekers()) {
        const HRESULT hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
        if (FAILED(result))
            result = hr;
        seeking->Release();
    }
    // An absolute position can serve directly as the new base for GetCurrentPosition, with stream
    // time counted from zero again; other kinds of positioning leave the base unchanged.
    if (current && (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning) {
        m_position = *current;
        m_pausedAt = 0;
    }
    if (running) {
        REFERENCE_TIME now = 0;
        (void)RunFilters(m_clock && SUCCEEDED(m_clock->GetTime(&now)) ? now : 0);
    }
    return result;
}

// Either pointer may be null when the caller does not want that value.
HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current) {
        const HRESULT hr = GetCurrentPosition(current);
        if (FAILED(hr))
            return hr;
    }
    if (stop)
        return GetStopPosition(stop);
    return S_OK;
}

HRESULT CFilterGraph::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    const std::lock_guard guard(m_lock);
    return FirstSeeker(Seekers(), [&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}

// A null clock is accepted and passed on to the filters, whose renderers then show samples without
// waiting for their times.
HRESULT CFilterGraph::SetSyncSource(IReferenceClock* clock)
{
    const std::lock_guard guard(m_lock);
    // m_start and m_pausedAt were measured on the present clock, so another one taken up in
    // mid-stream would make the stream time jump.
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // The new clock is referenced before the old one is released, so that setting the same clock
    // again cannot destroy it in between.
    if (clock)
        clock->AddRef();
    if (m_clock)
        m_clock->Release();
    m_clock = clock;
    for (const Entry& entry : m_filters)
        (void)entry.filter->SetSyncSource(clock);
    return S_OK;
}

HRESULT CFilterGraph::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    const std::lock_guard guard(m_lock);
    *clock = m_clock;
    // The caller gets a reference of its own; with no clock set the answer is S_OK and a null
    // pointer.
    if (m_clock)
        m_clock->AddRef();
    return S_OK;
}

FILTER_STATE CFilterGraph::GraphState()
{
    const std::lock_guard guard(m_lock);
    return m_state;
}

HRESULT CreateFilterGraph(Clock& clock, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    auto* graph = new CFilterGraph(clock);
    // This temporary reference holds the graph through the query. After the release below the
    // caller's reference remains if the query succeeded; if it failed, that release destroys the
    // graph.
    graph->NonDelegatingAddRef();
    const HRESULT hr = graph->QueryInterface(iid, object);
    graph->NonDelegatingRelease();
    return hr;
}

} // namespace platform
