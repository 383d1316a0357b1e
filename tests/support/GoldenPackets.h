#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tulk::test {

// A golden packet file: hex bytes, lines starting with '#' are comments.
std::vector<std::uint8_t> ReadGoldenPacket(const std::string& path);
// The 8-byte frame of the type, then the payload.
std::vector<std::uint8_t> FramePacket(std::uint16_t type, const std::vector<std::uint8_t>& payload);

} // namespace tulk::test
