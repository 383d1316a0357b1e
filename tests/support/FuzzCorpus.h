#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tulk::test {

// A fuzz target's check: "" when the parser behaved, else the fault.
using FuzzCheck = std::string (*)(const std::uint8_t* data, std::size_t size);

// Passes every input of the target's seed folder (<corpus>/<target>/)
// through its check: each fault fails the test naming the input, and so do
// fewer than five inputs.
void ExpectFuzzCorpusPasses(const std::string& corpus, const std::string& target, FuzzCheck check);

} // namespace tulk::test
