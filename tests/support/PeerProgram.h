#pragma once

#include "tests/support/ChildProcess.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {

// A program of the peer rig (router or client) and its output, read as it
// comes so that the program never blocks on a full pipe. Lines whose first
// word is "ok", "error", "READY" or "FAILED" answer commands; every other
// line is an event, kept in the order it came.
class PeerProgram {
public:
    PeerProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    ~PeerProgram();
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;

    // The next answer line (bounded wait); "timeout" when none came.
    std::string NextAnswer();
    // Sends a command line; its answer.
    std::string Command(const std::string& line);
    // The event lines so far that start with `prefix`.
    std::vector<std::string> Events(const std::string& prefix) const;
    // Waits (bounded) until `count` such events came; false when they did not.
    bool WaitForEvents(const std::string& prefix, std::size_t count = 1);
    // Ends the input and waits (bounded) for the program to end: true when
    // it exited cleanly or was killed before.
    bool Stop();
    // Ends the process at once, as a crash would.
    void Kill();
    pid_t GetPid() const { return m_process.GetPid(); }

private:
    void ReadLines();
    void StopReading();

    ChildProcess m_process;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_answers;
    std::vector<std::string> m_events;
    std::atomic<bool> m_stop{false};
    bool m_killed = false;
    std::thread m_reader;
};

} // namespace tulk::test
