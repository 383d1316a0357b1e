#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The bytes of a golden file under tests/protocol/fixtures.
inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(TULK_PROTOCOL_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
