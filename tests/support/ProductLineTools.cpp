/*
 * Gives tests plain values to compare: file bytes, machine registry values as text, a loopback
 * server's recorded requests and a child process's output lines. Failures to open a file or find a
 * value come back as empty text. Output is usually gathered first with ReadUntil, and its result
 * can then be narrowed with LinesStartingWith.
 */
#include "tests/support/ProductLineTools.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tulk::test {

namespace {

// A host line may wait for a whole download or installation.
constexpr int kHostLineMs = 120000;

} // namespace

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line endings as they are stored, so a comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string MachineRegistryValue(const std::string& keyPath, const std::string& name)
{
    platform::HKEY handle = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, platform::KEY_READ, &handle) !=
        platform::ERROR_SUCCESS)
        return "";
    std::vector<platform::BYTE> data(4096);
    platform::DWORD type = platform::REG_NONE;
    auto size = static_cast<platform::DWORD>(data.size());
    // A value larger than the 4096-byte buffer fails the query and so answers "" as a missing one
    // does.
    const bool found =
        platform::RegQueryValueEx(handle, name.c_str(), nullptr, &type, data.data(), &size) == platform::ERROR_SUCCESS;
    EXPECT_EQ(platform::RegCloseKey(handle), platform::ERROR_SUCCESS);
    if (!found)
        return "";
    // The bytes are joined lowest first: 2A 01 00 00 gives 0x12A, returned as "298".
    if (type == platform::REG_DWORD && size == 4) {
        return std::to_string(std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                              std::uint32_t{data[3]} << 24);
    }
    // Just one closing zero is dropped, and size 0 is tested before data[size - 1] is read.
    return std::string(reinterpret_cast<const char*>(data.data()), size > 0 && data[size - 1] == 0 ? size - 1 : size);
}

std::vector<std::string> RecordedRequests(LoopbackServer& server, const std::string& path)
{
    std::vector<std::string> found;
    const int count = std::atoi(server.Command("count").c_str());
    for (int i = 0; i < count; ++i) {
        if (server.Recorded(i, "path") == path)
            found.push_back(server.Recorded(i, "method") + " " + server.Recorded(i, "header:if-modified-since"));
    }
    return found;
}

std::vector<std::string> ReadUntil(ChildProcess& host, const std::string& last)
{
    std::vector<std::string> lines;
    std::string line;
    // The time limit applies to each line, not to the whole run. If `last` never comes, the lines
    // read so far are returned.
    while (host.ReadLine(line, kHostLineMs)) {
        lines.push_back(line);
        if (line == last)
            break;
    }
    return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

} // namespace tulk::test
