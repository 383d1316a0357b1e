/*
 * Turns a text file of hex words into bytes, and puts a header before a payload.
 */
#include "tests/support/GoldenPackets.h"

#include "media/streaming/StreamPackets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tulk::test {

std::vector<std::uint8_t> ReadGoldenPacket(const std::string& path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::vector<std::uint8_t> bytes;
    std::string line;
    while (std::getline(file, line)) {
        // Only a '#' in the first column is skipped; as a later word it makes std::stoul throw.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

std::vector<std::uint8_t> FramePacket(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    // Sized first so that the header has room to be written; the length passed on counts the
    // payload alone.
    std::vector<std::uint8_t> packet(media_packets::kHeaderSize);
    media_packets::WritePacketHeader(type, payload.size(), packet.data());
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

} // namespace tulk::test
