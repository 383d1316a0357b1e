#pragma once

#include <cstddef>

namespace platform {

// Maps `length` bytes of fresh memory on their own, aligned to huge pages
// and marked for them: filled through ordinary 4 KiB pages a 100 MB picture
// takes 25,000 page faults, and on a busy or virtual machine those faults
// cost more than a decode's own work. The tail past the last whole huge page
// stays in ordinary pages, so no memory is spent beyond the block; where
// huge pages are off the block works with small ones. Null when the address
// space is short. Freed with munmap(block, length).
void* MapHugePageBlock(std::size_t length);

} // namespace platform
