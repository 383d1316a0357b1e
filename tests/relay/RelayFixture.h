#pragma once

#include "tests/support/BuildPaths.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tulk::test {

// The bytes of a file; none when it cannot be read.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One of the relay's golden frames, by file name.
inline std::vector<std::uint8_t> RelayFixture(const std::string& name)
{
    return ReadBytes(std::filesystem::path(BuildPath("RELAY_FIXTURES")) / name);
}

} // namespace tulk::test
