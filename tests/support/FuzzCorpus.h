#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tulk::test {

// A fuzz target's check: "" when the parser behaved, else the fault.
using FuzzCheck = std::string (*)(const std::uint8_t* data, std::size_t size);

// Passes every input of the target's seed folder (<corpus>/<target>/)
// through its check: each fault fails the test naming the input, and so do
// fewer than five inputs. On the roads that decode a file from outside, an
// input that takes over a second of CPU fails too, in an optimised build
// without sanitizers. Where TULK_FUZZ_FINDINGS names a folder, the inputs of
// its <target>/ (a fuzzing run's findings) are passed the same way.
void ExpectFuzzCorpusPasses(const std::string& corpus, const std::string& target, FuzzCheck check);

} // namespace tulk::test
