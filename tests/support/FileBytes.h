#pragma once

#include <filesystem>
#include <string>

namespace tulk::test {

// Every byte of the file; "" when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

} // namespace tulk::test
