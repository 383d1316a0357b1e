#pragma once

#include "core/live/LiveDataSink.h"

#include <cstdint>

// A memory sink for a download of an announced size: its buffer is reserved
// at that size once, and bytes past it are refused, so a peer cannot make it
// grow.
class SizedMemSink : public CLiveMemSink {
public:
    // 1, or 0 when the memory cannot be had.
    [[nodiscard]] int OpenWithSize(std::int64_t size);
    // n, or 0 (nothing stored) for bytes past the announced size.
    [[nodiscard]] int WriteData(const std::uint8_t* bytes, int n) override;

protected:
    ~SizedMemSink() override = default;

private:
    std::int64_t m_size = 0;
};
