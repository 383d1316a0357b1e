#pragma once

#include "core/runtime/PPL_Socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// What the two ends do besides moving the bytes, so that the yardstick does
// the work a benchmarked stream's ends do: the bytes of the write at an
// offset, and what each end does with what it wrote or read.
struct TcpEndWork {
    std::function<std::string_view(std::uint64_t offset, std::size_t length)> bytesAt;
    std::function<void(std::string_view)> sent;
    std::function<void(std::string_view)> received;
};

// Plain TCP on 127.0.0.1, the yardstick of the relay benchmarks: one sender
// writes `totalBytes` in writes of `writeSize` bytes, straight to a receiver
// or through a forwarding thread (sender -> forwarder -> receiver). Answers
// the seconds until the receiver has read everything, or a negative value
// on failure.
double TimeLoopbackTcp(std::uint64_t totalBytes, std::size_t writeSize, bool throughForwarder,
                       const TcpEndWork* work = nullptr);

// The address of a port on 127.0.0.1, as the relay takes it.
PPL_SockAddr LoopbackAddress(std::uint16_t port);

// Polls until ready answers true, every 200 microseconds; false once the
// limit has passed.
bool WaitUntil(std::chrono::seconds limit, const std::function<bool()>& ready);
