#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaTimeSeeking.h"
#include "platform/dshow/Unknown.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Clock;

namespace platform {

struct RegisteredFilter;

// The filter graph manager: holds the filters, connects pins (directly, or
// through filters chosen by merit), changes the state of every filter
// together (downstream first), collects their events and seeks through the
// renderers. Its reference clock runs on the Clock it was made with;
// SetSyncSource(NULL) lets the graph run at full speed.
class CFilterGraph : public CUnknown,
                     public IGraphBuilder,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public IAMGraphStreams,
                     public CMediaTimeSeeking {
public:
    DECLARE_IUNKNOWN
    explicit CFilterGraph(Clock& clock);
    ~CFilterGraph() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // IFilterGraph, IGraphBuilder
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters** filters) override;
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override;
    HRESULT Reconnect(IPin* pin) override;
    HRESULT Disconnect(IPin* pin) override;
    HRESULT SetDefaultSyncSource() override;
    HRESULT Connect(IPin* out, IPin* in) override;
    HRESULT Render(IPin* out) override;
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override;
    HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override;
    HRESULT SetLogFile(std::uintptr_t) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // IMediaControl
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG timeoutMs, OAFilterState* state) override;
    HRESULT RenderFile(BSTR file) override;
    HRESULT AddSourceFilter(BSTR file, IUnknown** filter) override;
    HRESULT StopWhenReady() override;

    // IMediaEvent, IMediaEventSink
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override;
    HRESULT WaitForCompletion(LONG timeoutMs, LONG* code) override;
    HRESULT CancelDefaultHandling(LONG code) override;
    HRESULT RestoreDefaultHandling(LONG code) override;
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT SetNotifyWindow(MessageTargetRef window, LONG message, LONG_PTR instanceData) override;

    // IAMGraphStreams: our renderers always time samples from the stream's
    // start, so the graph only keeps the choice.
    HRESULT SyncUsingStreamOffset(BOOL useOffset) override;

    // IMediaSeeking, through the renderers (formats and rate: CMediaTimeSeeking)
    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;

    // IMediaFilter of the graph (answered by a small object of its own).
    HRESULT SetSyncSource(IReferenceClock* clock);
    HRESULT GetSyncSource(IReferenceClock** clock);
    HRESULT RunAt(REFERENCE_TIME start);
    FILTER_STATE GraphState();

private:
    struct Entry {
        IBaseFilter* filter;
        std::u16string name;
    };
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    class MediaFilter;

    std::vector<IBaseFilter*> DownstreamFirst();
    // The sound and picture interfaces are the renderers': the first filter
    // that answers `iid` answers for the graph.
    HRESULT QueryRenderers(REFIID iid, void** object);
    // Tells the notify window of the new state when its default handling
    // was cancelled.
    void ReportState(FILTER_STATE state);
    void QueueEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
    std::vector<IMediaSeeking*> Seekers();
    HRESULT PauseFilters();
    HRESULT RunFilters(REFERENCE_TIME start);
    void ResetCompletion();
    HRESULT ConnectVia(IPin* out, IPin* in, int depth);
    HRESULT RenderVia(IPin* out, int depth);
    // The filters chosen by merit for what `out` offers, best first.
    std::vector<RegisteredFilter> Candidates(IPin* out);
    HRESULT AddCandidate(const RegisteredFilter& candidate, IBaseFilter** filter);
    bool Contains(IBaseFilter* filter);

    Clock& m_steady;
    std::recursive_mutex m_lock;
    std::vector<Entry> m_filters;
    IReferenceClock* m_clock = nullptr;
    FILTER_STATE m_state = State_Stopped;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_pausedAt = 0;  // stream time when paused
    REFERENCE_TIME m_position = 0;  // media position of stream time 0
    std::unique_ptr<MediaFilter> m_mediaFilter;

    std::mutex m_eventLock;
    std::condition_variable_any m_eventChanged;
    std::deque<Event> m_events;
    int m_renderersPending = 0;
    bool m_completed = false;
    LONG m_completionCode = 0;
    bool m_defaultComplete = true;
    bool m_reportStateChange = false;
    bool m_syncUsingStreamOffset = false;
    MessageTargetRef m_notifyWindow;
    LONG m_notifyMessage = 0;
    LONG_PTR m_notifyData = 0;
};

} // namespace platform
