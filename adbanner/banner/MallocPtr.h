#pragma once

#include <cstdlib>
#include <memory>

// What the library hands its host (pictures, click areas, texts) is plain C
// memory from malloc, freed with free by the library's own exports; until it
// is handed over it is held by one of these.
struct MallocDeleter {
    void operator()(void* block) const { std::free(block); }
};

template <typename T>
using MallocPtr = std::unique_ptr<T, MallocDeleter>;
