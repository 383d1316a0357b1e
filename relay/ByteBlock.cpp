#include "relay/ByteBlock.h"

#include <cstring>
#include <new>

RefPtr<ByteBlock> ByteBlock::Make(std::size_t capacity)
{
    void* memory = ::operator new(sizeof(ByteBlock) + capacity);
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
    if (count == 0)
        delete this;
    return count;
}
