#pragma once

#include "platform/DecodeBudget.h"
#include "platform/dshow/Interfaces.h"
#include "platform/dshow/Unknown.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class CMediaSample;

// An allocator of equal buffers for one connection. GetBuffer waits until a
// buffer comes back or the allocator is decommitted (VFW_E_NOT_COMMITTED),
// so Stop frees a streaming thread blocked on a full downstream. A sample out
// holds a reference on the allocator; memory goes once it is decommitted and
// every sample is back.
class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    DECLARE_IUNKNOWN
    CBaseAllocator();
    ~CBaseAllocator() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

    // Samples handed out and not back yet.

private:
    void FreeIfIdle(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_returned;
    ALLOCATOR_PROPERTIES m_props{};
    bool m_propsSet = false;
    bool m_committed = false;
    std::vector<std::unique_ptr<BYTE[]>> m_memory;
    std::vector<std::unique_ptr<CMediaSample>> m_samples;
    std::vector<CMediaSample*> m_free;
    DecodeBudget::Charge m_charge; // the buffers' bytes
};

// The standard allocator of the layer.
using CMemAllocator = CBaseAllocator;

// A new allocator with one reference.
HRESULT CreateMemAllocator(IMemAllocator** allocator);

} // namespace platform
