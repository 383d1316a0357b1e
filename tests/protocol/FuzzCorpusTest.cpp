#include "fuzz/bodies/FuzzBodies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Check = std::string (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* folder;
    Check check;
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Every fuzz target's check over its seed and regression inputs, so that the
// normal test run keeps the checks compiling and the inputs passing.
TEST(FuzzCorpus, EveryInputPassesItsTargetsCheck)
{
    const Target targets[] = {
        {"xml_reader", &FuzzXmlReader},
        {"server_message", &FuzzServerMessage},
        {"peer_message", &FuzzPeerMessage},
        {"base64_decode", &FuzzBase64Decode},
        {"xbase_table", &FuzzXBaseTable},
        {"stream_control", &FuzzStreamControl},
        {"stream_packets", &FuzzStreamPackets},
    };
    for (const Target& target : targets) {
        const std::filesystem::path folder = std::filesystem::path(TULK_FUZZ_CORPUS) / target.folder;
        std::vector<std::filesystem::path> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            inputs.push_back(entry.path());
        EXPECT_GE(inputs.size(), 5u) << folder;
        for (const auto& input : inputs) {
            const std::string bytes = ReadAll(input);
            EXPECT_EQ(target.check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
                << input;
        }
    }
}
