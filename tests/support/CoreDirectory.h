#pragma once

#include <string>

class VadroNetCore;

namespace tulk::test {

// Points the running network core at a network directory (trusting the CA
// file, as version 2.0.0.1) and fetches it; false without a core, or when
// that failed or took longer than the tests' bound.
[[nodiscard]] bool FetchCoreDirectory(VadroNetCore* core, const std::string& caPath, const std::string& directoryUrl);

} // namespace tulk::test
