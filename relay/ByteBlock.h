#pragma once

#include "core/live/RefCounted.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A heap block of bytes that packets, received frames and queued output
// share instead of copying. Bytes are written into a block before anyone
// else refers to them and never change afterwards, so holders on any thread
// may read them. One allocation holds the count and the bytes.
//
// Large blocks (bodies, the blocks connections read into) come in sizes of
// whole kPoolGrain steps, and up to kPooledBytes of them are kept for the
// next Make of their size when their last holder lets go: packets that come
// and go at the rate of the wire reuse memory that is mapped already instead
// of faulting in fresh pages each time.
class ByteBlock final : public IRefCounted {
public:
    static constexpr std::size_t kPoolGrain = 16 * 1024;
    static constexpr std::size_t kPooledLargest = 1152 * 1024;
    static constexpr std::size_t kPooledBytes = 16 * 1024 * 1024;

    // At least `capacity` uninitialised bytes; throws std::bad_alloc as new does.
    static RefPtr<ByteBlock> Make(std::size_t capacity);
    static RefPtr<ByteBlock> Copy(const void* bytes, std::size_t n);

    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    long AddRef() override;
    long Release() override;

    std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
    const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
    std::size_t Capacity() const { return m_capacity; }
    // Whether anyone but the caller's one reference holds the block: only an
    // unshared block may be written over.
    bool IsShared() const { return m_refCount.load(std::memory_order_acquire) > 1; }

private:
    explicit ByteBlock(std::size_t capacity) : m_capacity(capacity) {}
    ~ByteBlock() override = default;
    // The memory of a block whose object is gone: kept or freed.
    static void Free(void* memory, std::size_t capacity);

    std::atomic<long> m_refCount{1};
    std::size_t m_capacity;
};
