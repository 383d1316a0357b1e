#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// A block from malloc, as encoders hand their output over: whoever holds it
// owns it.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using MallocBytes = std::unique_ptr<std::uint8_t, FreeDeleter>;
