#pragma once

#include <cstddef>

// The task allocator: blocks that one side of a COM call allocates and the
// other frees. Backed by the C heap, so it is safe from any thread.
namespace platform {

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);

} // namespace platform
