/*
 * Hands out a fixed set of equal buffers and takes them back, blocking the caller while none is
 * free. SetProperties must come before the first Commit, which allocates the buffers; GetBuffer
 * and ReleaseBuffer then move samples out of and into the free list. One mutex guards the lists
 * and the committed flag, and the condition variable wakes waiters on a return or a decommit.
 */
#include "platform/dshow/MemAllocator.h"

#include "platform/DecodeBudget.h"
#include "platform/dshow/MediaSample.h"

#include <cstdint>

namespace platform {

CBaseAllocator::CBaseAllocator() = default;

CBaseAllocator::~CBaseAllocator() = default;

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IUnknown || iid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual)
{
    if (!request || !actual)
        return E_POINTER;
    const std::lock_guard guard(m_mutex);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    // A shorter free list means samples are still out, and these have the old size.
    if (m_free.size() != m_samples.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    // With these signs checked, the 64-bit product below cannot overflow: a count under 2^31 times
    // a sum under 2^32 stays under 2^63.
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0)
        return E_INVALIDARG;
    // A stream's header decides the size; no allocator holds more than one
    // decode may use, whatever the header claims.
    if (std::int64_t{request->cBuffers} * (std::int64_t{request->cbBuffer} + request->cbPrefix)
        > static_cast<std::int64_t>(DecodeBudget::kDefaultLimit))
        return E_OUTOFMEMORY;
    m_props = *request;
    if (m_props.cbAlign <= 0)
        m_props.cbAlign = 1;
    *actual = m_props;
    m_propsSet = true;
    return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props)
{
    if (!props)
        return E_POINTER;
    const std::lock_guard guard(m_mutex);
    *props = m_props;
    return S_OK;
}

HRESULT CBaseAllocator::Commit()
{
    std::unique_lock lock(m_mutex);
    if (m_committed)
        return S_OK;
    if (!m_propsSet)
        return VFW_E_SIZENOTSET;
    // Buffers of an earlier commit that are still out come back to this one.
    if (m_samples.empty()) {
        const auto count = static_cast<std::size_t>(m_props.cBuffers);
        const std::size_t bytes = static_cast<std::size_t>(m_props.cbBuffer) + static_cast<std::size_t>(m_props.cbPrefix);
        // The buffers count against the decode that commits them, where one
        // is current (a frame grabbed from a file).
        if (!m_charge.TakeFromCurrent(count * bytes))
            return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < count; ++i) {
            m_memory.push_back(std::make_unique<BYTE[]>(bytes));
            // The sample's pointer starts after the prefix: with cbPrefix 16 it is byte 16 of the
            // block, and the prefix lies just before it. The sample's size leaves the prefix out.
            m_samples.push_back(std::make_unique<CMediaSample>(this, m_memory.back().get() + m_props.cbPrefix,
                                                               m_props.cbBuffer));
            m_free.push_back(m_samples.back().get());
        }
    }
    m_committed = true;
    return S_OK;
}

HRESULT CBaseAllocator::Decommit()
{
    std::unique_lock lock(m_mutex);
    if (!m_committed)
        return S_OK;
    // The flag is cleared before the wake-up, so that waiters in GetBuffer see it and give up. If
    // samples are still out, nothing is freed here; the last ReleaseBuffer does it.
    m_committed = false;
    FreeIfIdle(lock);
    m_returned.notify_all();
    return S_OK;
}

HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return !m_committed || !m_free.empty(); });
    // The wait also ends on a decommit, which wins even if a buffer is free.
    if (!m_committed)
        return VFW_E_NOT_COMMITTED;
    CMediaSample* taken = m_free.back();
    m_free.pop_back();
    lock.unlock();
    // The sample keeps the allocator alive while it is out.
    NonDelegatingAddRef();
    taken->AddRef();
    *sample = taken;
    return S_OK;
}

HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    {
        std::unique_lock lock(m_mutex);
        // The sample must be one that this allocator handed out, returned once for each GetBuffer,
        // because the cast is unchecked and the free list's length decides when memory goes.
        m_free.push_back(static_cast<CMediaSample*>(sample));
        if (!m_committed)
            FreeIfIdle(lock);
        m_returned.notify_all();
    }
    // This drops the reference taken in GetBuffer. It may be the last one and destroy the
    // allocator, so it comes after the block that holds the mutex.
    NonDelegatingRelease();
    return S_OK;
}

// The caller holds m_mutex, as the lock parameter shows. The free list points to the samples and
// the samples point into the memory, so they are cleared in that order, and the budget charge is
// given back last.
void CBaseAllocator::FreeIfIdle(std::unique_lock<std::mutex>&)
{
    if (m_free.size() != m_samples.size())
        return;
    m_free.clear();
    m_samples.clear();
    m_memory.clear();
    m_charge.Release();
}

HRESULT CreateMemAllocator(IMemAllocator** allocator)
{
    if (!allocator)
        return E_POINTER;
    auto* created = new CBaseAllocator();
    created->NonDelegatingAddRef();
    *allocator = created;
    return S_OK;
}

} // namespace platform
