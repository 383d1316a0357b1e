/*
 * Reads in binary mode through stream iterators; a file that fails to open yields no characters.
 */
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>

namespace tulk::test {

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tulk::test
