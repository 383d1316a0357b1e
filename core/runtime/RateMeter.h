#pragma once

#include "core/threads/Clock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Transfer rate in bytes per second over roughly the last two seconds. No
// lock: the owning connection or stream serialises the calls.
class PPL_RateMeter {
public:
    explicit PPL_RateMeter(Clock& clock = Clock::Real());

    // Counts n bytes; takes a sample when more than 200 ms passed since the last one.
    void AddBytes(int n);
    // Samples first (so a stalled transfer decays toward 0), then recomputes when needed.
    double GetRate();
    void PushSample(std::uint64_t elapsedMs, int bytes);
    void Recompute();

private:
    struct Sample {
        std::uint64_t elapsedMs = 0;
        int bytes = 0;
    };

    static constexpr std::size_t kRingSize = 10;
    static constexpr std::uint64_t kSampleIntervalMs = 200;
    static constexpr std::uint64_t kWindowMs = 2000;

    void SampleIfDue();
    // Milliseconds of the clock's steady time.
    std::uint64_t Ticks() const;

    std::vector<Sample> m_samples;
    std::size_t m_next = 0;
    std::size_t m_valid = 0;
    bool m_dirty = true;
    double m_rate = 0.0;
    int m_bytesSinceSample = 0;
    Clock* m_clock;
    std::uint64_t m_lastSampleTime;
};
