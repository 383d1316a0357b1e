#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/Unknown.h"

#include <atomic>
#include <mutex>
#include <string>

namespace platform {

class CBasePin;

// The base of the layer's filters: state, clock, stream start time, the graph
// it joined and its name. A derived filter owns its pins and answers them
// through GetPinCount and GetPin. State changes take the filter lock; the
// state itself is read without it by streaming threads.
class CBaseFilter : public CUnknown, public IBaseFilter, public IAMFilterMiscFlags {
public:
    DECLARE_IUNKNOWN
    CBaseFilter(const CLSID& clsid, std::recursive_mutex* lock = nullptr);
    ~CBaseFilter() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT QueryVendorInfo(LPCWSTR* vendorInfo) override;
    // 0 unless a renderer or source says otherwise.
    ULONG GetMiscFlags() override { return 0; }

    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;

    // Tells the graph of an event; S_FALSE outside a graph.
    HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
    // Clock time minus the stream start; VFW_E_NO_CLOCK without a clock.
    HRESULT StreamTime(REFERENCE_TIME& time);

    FILTER_STATE State() const { return m_state.load(); }
    bool IsStopped() const { return m_state.load() == State_Stopped; }
    bool IsActive() const { return m_state.load() != State_Stopped; }
    REFERENCE_TIME StartTime() const { return m_start.load(); }
    std::recursive_mutex& FilterLock() { return *m_lock; }
    IFilterGraph* Graph() const { return m_graph; }
    const std::u16string& Name() const { return m_name; }

protected:
    std::recursive_mutex* m_lock;
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    std::atomic<REFERENCE_TIME> m_start{0};
    IReferenceClock* m_clock = nullptr;

private:
    std::recursive_mutex m_ownLock;
    CLSID m_clsid;
    IFilterGraph* m_graph = nullptr; // not counted: the graph holds the filter
    std::u16string m_name;
};

} // namespace platform
