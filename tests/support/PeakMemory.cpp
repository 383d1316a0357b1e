#include "tests/support/PeakMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace tulk::test {

namespace {

// A line of /proc/self/status in bytes ("VmRSS:     1234 kB"); 0 without it.
std::uint64_t StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            std::istringstream fields(line.substr(name.size() + 1));
            std::uint64_t kilobytes = 0;
            fields >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

} // namespace

std::uint64_t PeakMemoryGrowth(const std::function<void()>& work)
{
    // Writing 5 sets the peak back to what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = StatusBytes("VmRSS");
    work();
    const std::uint64_t peak = StatusBytes("VmHWM");
    return peak > before ? peak - before : 0;
}

} // namespace tulk::test
