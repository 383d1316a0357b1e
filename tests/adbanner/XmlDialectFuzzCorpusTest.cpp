#include "fuzz/bodies/adbanner/XmlDialectFuzzBody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The fuzz target's seeds and regressions, so that the normal test run keeps
// the check compiling and the inputs passing.
TEST(XmlDialectFuzzCorpus, EveryInputPassesTheCheck)
{
    const std::filesystem::path folder = std::filesystem::path(TULK_FUZZ_CORPUS) / "xml_dialect";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(FuzzXmlDialect(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path();
        ++inputs;
    }
    EXPECT_GE(inputs, 5);
}

} // namespace
