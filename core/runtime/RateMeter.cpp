/*
 * Computes a byte rate from a ring of timed samples. AddBytes gathers a count that SampleIfDue
 * moves into the ring with the time it took; GetRate samples too, then recomputes only if m_dirty
 * shows a new sample since the last result.
 */
#include "core/runtime/RateMeter.h"

#include <chrono>

// m_lastSampleTime calls Ticks, which needs m_clock, so m_clock must stay declared before it.
PPL_RateMeter::PPL_RateMeter(Clock& clock)
    : m_samples(kRingSize), m_clock(&clock), m_lastSampleTime(Ticks())
{
}

std::uint64_t PPL_RateMeter::Ticks() const
{
    const auto sinceStart = m_clock->Now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void PPL_RateMeter::SampleIfDue()
{
    const std::uint64_t now = Ticks();
    // Steady time never goes back.
    const std::uint64_t elapsed = now - m_lastSampleTime;
    if (elapsed <= kSampleIntervalMs)
        return;
    PushSample(elapsed, m_bytesSinceSample);
    m_lastSampleTime = now;
    m_bytesSinceSample = 0;
}

void PPL_RateMeter::AddBytes(int n)
{
    m_bytesSinceSample += n;
    SampleIfDue();
}

double PPL_RateMeter::GetRate()
{
    SampleIfDue();
    if (m_dirty)
        Recompute();
    return m_rate;
}

void PPL_RateMeter::PushSample(std::uint64_t elapsedMs, int bytes)
{
    m_samples[m_next] = Sample{elapsedMs, bytes};
    m_next = (m_next + 1) % kRingSize;
    m_dirty = true;
    if (m_valid < kRingSize)
        ++m_valid;
}

void PPL_RateMeter::Recompute()
{
    m_dirty = false;
    std::uint64_t elapsed = 0;
    std::int64_t bytes = 0;
    std::size_t slot = m_next;
    // Walks back from the newest sample; the one that passes kWindowMs still counts. Two samples
    // of 500 bytes over 250 ms each give 1000 / 500 * 1000 = 2000 bytes per second.
    for (std::size_t used = 0; used < m_valid; ++used) {
        slot = (slot + kRingSize - 1) % kRingSize;
        elapsed += m_samples[slot].elapsedMs;
        bytes += m_samples[slot].bytes;
        if (elapsed > kWindowMs)
            break;
    }
    m_rate = elapsed != 0 ? static_cast<double>(bytes) / static_cast<double>(elapsed) * 1000.0 : 0.0;
}
