#pragma once

#include <string>

namespace tulk::test {

// Registers a module as an installer does, or unregisters it: the
// registration tool `regsvr`, a process of its own, writes the registry of
// the test home in HOME. False when the tool fails.
[[nodiscard]] bool RegisterModule(const std::string& regsvr, const std::string& module, bool unregister = false);

} // namespace tulk::test
