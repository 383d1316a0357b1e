#pragma once

#include <cstdint>
#include <functional>

namespace tulk::test {

// How many bytes the process's peak resident memory rose above what it held
// when `work` began: the kernel's high-water mark is reset first, so a
// test can bound what one call costs (other threads of the test program
// count too, so bounds leave room). Zero where the system keeps no mark.
[[nodiscard]] std::uint64_t PeakMemoryGrowth(const std::function<void()>& work);

} // namespace tulk::test
