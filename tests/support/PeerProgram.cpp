/*
 * Runs a child program and lets a reader thread sort its output into two stores under one mutex: a
 * queue of answers and a list of events. A command writes its line and then takes the oldest
 * queued answer, so commands go out one at a time and an answer left behind would be taken for the
 * next command's. Events stay in the list after they are read, so a count by prefix covers the
 * whole run so far.
 */
#include "tests/support/PeerProgram.h"

#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>

namespace tulk::test {

namespace {

bool IsAnswer(const std::string& line)
{
    // The whole first word counts: "ok 0001" is an answer, "okay" an event.
    const std::string word = line.substr(0, line.find(' '));
    return word == "ok" || word == "error" || word == "READY" || word == "FAILED";
}

} // namespace

PeerProgram::PeerProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    : m_process(argv, environment), m_reader([this] { ReadLines(); })
{
}

PeerProgram::~PeerProgram()
{
    Kill();
}

bool PeerProgram::Stop()
{
    const bool clean = m_process.Stop() || m_killed;
    StopReading();
    return clean;
}

void PeerProgram::Kill()
{
    m_process.Kill();
    m_killed = true;
    StopReading();
}

void PeerProgram::StopReading()
{
    // The reader checks the flag once a round, so the join waits for the round under way. A second
    // call, as when the destructor follows Stop, finds the thread no longer joinable and does
    // nothing.
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
}

void PeerProgram::ReadLines()
{
    std::string line;
    while (!m_stop) {
        if (!m_process.ReadLine(line, 100)) {
            // At the end of the output the read fails at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const std::lock_guard lock(m_mutex);
        if (IsAnswer(line))
            m_answers.push_back(line);
        else
            m_events.push_back(line);
        m_changed.notify_all();
    }
}

std::string PeerProgram::NextAnswer()
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !m_answers.empty(); }))
        return "timeout";
    std::string answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::string PeerProgram::Command(const std::string& line)
{
    if (!m_process.WriteLine(line))
        return "timeout";
    return NextAnswer();
}

std::vector<std::string> PeerProgram::Events(const std::string& prefix) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> found;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; });
    return found;
}

bool PeerProgram::WaitForEvents(const std::string& prefix, std::size_t count)
{
    return WaitFor([&] { return Events(prefix).size() >= count; });
}

} // namespace tulk::test
