/*
 * Wraps malloc and free, asking for one byte when the size is zero, so null means failure.
 */
#include "platform/com/TaskMemory.h"

#include <cstdlib>

namespace platform {

void* CoTaskMemAlloc(std::size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

} // namespace platform
