#pragma once

#include "core/live/RefCounted.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A heap block of bytes that packets, received frames and queued output
// share instead of copying. Bytes are written into a block before anyone
// else refers to them and never change afterwards, so holders on any thread
// may read them. One allocation holds the count and the bytes.
class ByteBlock final : public IRefCounted {
public:
    // Uninitialised bytes; throws std::bad_alloc as new does.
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

    // The bytes live behind the object, in the same allocation.
    static void operator delete(void* block) { ::operator delete(block); }

private:
    explicit ByteBlock(std::size_t capacity) : m_capacity(capacity) {}
    ~ByteBlock() override = default;

    std::atomic<long> m_refCount{1};
    std::size_t m_capacity;
};
