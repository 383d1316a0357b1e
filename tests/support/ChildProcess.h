#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tulk::test {

// A program the tests start and talk to by lines: its standard input and
// output are pipes. Ending the object closes the input (the programs stop at
// its end), waits a bounded time and then kills the process.
class ChildProcess {
public:
    // Starts argv[0], looked up in PATH when it has no slash, with the
    // test's environment plus `environment` ("NAME=value" entries, which win).
    explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    // The process id while it runs (for looking at it in /proc).
    pid_t GetPid() const { return m_pid; }
    // False when the line could not be written (the program is gone).
    bool WriteLine(const std::string& line);
    // The next output line without its newline; false when none came within
    // the time or the output ended.
    bool ReadLine(std::string& line, int timeoutMs);
    // Closes the input and waits (bounded) for the end: true when the
    // program exited with status 0 (a sanitizer's finding fails it).
    bool Stop();
    // Kills the process at once and reaps it, as a crash would end it.
    void Kill();

private:
    // The wait status; -1 when there was no process to reap.
    int Reap(int graceMs);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

} // namespace tulk::test
