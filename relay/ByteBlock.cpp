/*
 * Makes reference-counted byte blocks in a single allocation, the object first and its bytes right
 * behind it, and recycles the memory of large ones. Make looks in the pool before it asks operator
 * new, and the last Release passes the memory to Free, which keeps or deletes it. The pool serves
 * all threads, so its lists and keptBytes change together under one lock.
 */
#include "relay/ByteBlock.h"

#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kClasses = ByteBlock::kPooledLargest / ByteBlock::kPoolGrain;

// The kept blocks' memory, by size. Never destroyed, so that blocks let go
// during the process's exit still have somewhere to go.
struct Pool {
    std::mutex lock;
    std::array<std::vector<void*>, kClasses> memory;
    std::size_t keptBytes = 0;
};

Pool& ThePool()
{
    static Pool* const pool = new Pool;
    return *pool;
}

bool IsPooled(std::size_t capacity)
{
    return capacity >= ByteBlock::kPoolGrain && capacity <= ByteBlock::kPooledLargest &&
           capacity % ByteBlock::kPoolGrain == 0;
}

} // namespace

RefPtr<ByteBlock> ByteBlock::Make(std::size_t capacity)
{
    void* memory = nullptr;
    if (capacity >= kPoolGrain && capacity <= kPooledLargest) {
        // Rounded up so that any block kept in a list fits any request for that list: 20000
        // becomes 32768 and uses list 1, the largest size uses list 71.
        capacity = (capacity + kPoolGrain - 1) / kPoolGrain * kPoolGrain;
        Pool& pool = ThePool();
        std::lock_guard guard(pool.lock);
        std::vector<void*>& kept = pool.memory[capacity / kPoolGrain - 1];
        if (!kept.empty()) {
            memory = kept.back();
            kept.pop_back();
            pool.keptBytes -= capacity;
        }
    }
    if (!memory)
        memory = ::operator new(sizeof(ByteBlock) + capacity);
    return RefPtr<ByteBlock>::Adopt(new (memory) ByteBlock(capacity));
}

RefPtr<ByteBlock> ByteBlock::Copy(const void* bytes, std::size_t n)
{
    RefPtr<ByteBlock> block = Make(n);
    if (n)
        std::memcpy(block->Data(), bytes, n);
    return block;
}

long ByteBlock::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

long ByteBlock::Release()
{
    const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        // Read before the destructor ends the object's life, because Free needs the size to choose
        // the list.
        const std::size_t capacity = m_capacity;
        this->~ByteBlock();
        Free(this, capacity);
    }
    return count;
}

void ByteBlock::Free(void* memory, std::size_t capacity)
{
    if (IsPooled(capacity)) {
        Pool& pool = ThePool();
        std::lock_guard guard(pool.lock);
        // Memory that would exceed the budget falls through to operator delete.
        if (pool.keptBytes + capacity <= kPooledBytes) {
            pool.memory[capacity / kPoolGrain - 1].push_back(memory);
            pool.keptBytes += capacity;
            return;
        }
    }
    ::operator delete(memory);
}
