#pragma once

#include "core/live/LiveDataSink.h"

#include <cstdint>

// A file sink for a download of an announced size: bytes past that size are
// refused, so a peer cannot fill the disk with more than it announced.
class SizedFileSink : public CLiveFileSink {
public:
    explicit SizedFileSink(std::int64_t size) : m_size(size) {}

    // n, or 0 (nothing stored) for bytes past the announced size.
    [[nodiscard]] int WriteData(const std::uint8_t* bytes, int n) override;

protected:
    ~SizedFileSink() override = default;

private:
    std::int64_t m_size;
    std::int64_t m_written = 0;
};
