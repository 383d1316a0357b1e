#include "tests/support/BuildPaths.h"
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tulk::test {

// The client program (or another), started with the test's environment and
// its output appended to a file; killed at destruction unless it has ended.
class ProgramInstance {
public:
    ProgramInstance(const std::filesystem::path& log, const std::vector<std::string>& args,
                    const std::string& program = BuildPath("PROGRAM"));
    ~ProgramInstance();
    ProgramInstance(const ProgramInstance&) = delete;
    ProgramInstance& operator=(const ProgramInstance&) = delete;

    // The exit code once the process has ended, within the tests' bound
    // (128 + the signal for a killed one).
    std::optional<int> Wait();
    bool Ended();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_exit;
};

// The whole text of a file; empty when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& path);

// A UDP port on 127.0.0.1 that nothing uses right now; 0 when none was had.
unsigned FreeLoopbackPort();

} // namespace tulk::test
