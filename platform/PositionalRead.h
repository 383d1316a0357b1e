#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Reads exactly `size` bytes at `offset` of the open file `fd`, going on
// after a signal and after a short read. False when the file ends before
// them or a read fails.
bool ReadAllAt(int fd, void* out, std::size_t size, std::uint64_t offset);

} // namespace platform
