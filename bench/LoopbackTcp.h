#pragma once

#include <cstddef>
#include <cstdint>

// Plain TCP on 127.0.0.1, the yardstick of the relay benchmarks: one sender
// writes `totalBytes` in writes of `writeSize` bytes, straight to a receiver
// or through a forwarding thread (sender -> forwarder -> receiver). Answers
// the seconds until the receiver has read everything, or a negative value
// on failure.
double TimeLoopbackTcp(std::uint64_t totalBytes, std::size_t writeSize, bool throughForwarder);
