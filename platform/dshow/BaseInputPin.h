#pragma once

#include "platform/dshow/BasePin.h"

#include <atomic>

namespace platform {

// An input pin that receives samples pushed by the output pin upstream.
// Receive here only checks that the pin may stream now; derived pins do the
// work and call it first.
class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    DECLARE_IUNKNOWN
    CBaseInputPin(CBaseFilter* filter, std::recursive_mutex* lock, const std::u16string& name);
    ~CBaseInputPin() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    HRESULT ReceiveCanBlock() override { return S_OK; }

    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT BreakConnect() override;
    HRESULT Inactive() override;

    // S_OK when a sample may be taken now: S_FALSE while flushing,
    // VFW_E_WRONG_STATE while stopped.
    HRESULT CheckStreaming();
    bool IsFlushing() const { return m_flushing.load(); }
    IMemAllocator* PeerAllocator() const { return m_allocator; }

protected:
    IMemAllocator* m_allocator = nullptr;
    std::atomic<bool> m_flushing{false};
};

} // namespace platform
