#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace tulk::test {

// A TCP forwarder from a port of its own on 127.0.0.1 to a port there, for a
// test that must hold a connection still: while paused it reads from neither
// side, so what either end sends waits in the kernel and the other end hears
// nothing until Resume.
class PausableForwarder {
public:
    explicit PausableForwarder(std::uint16_t target);
    ~PausableForwarder();
    PausableForwarder(const PausableForwarder&) = delete;
    PausableForwarder& operator=(const PausableForwarder&) = delete;

    // 0 when the listener could not open.
    std::uint16_t Port() const { return m_port; }
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }

private:
    void Run();

    const std::uint16_t m_target;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_paused {false};
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

} // namespace tulk::test
