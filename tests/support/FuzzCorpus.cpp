#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tulk::test {

void ExpectFuzzCorpusPasses(const std::string& corpus, const std::string& target, FuzzCheck check)
{
    const std::filesystem::path folder = std::filesystem::path(corpus) / target;
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "") << entry.path();
        ++inputs;
    }
    EXPECT_GE(inputs, 5u) << folder;
}

} // namespace tulk::test
