#pragma once

#include <string>

namespace tulk::test {

// A text option as a fresh reader of the settings file below `keyPath`
// finds it: what was flushed, not what a store holds in memory. Empty when
// the file has no such value.
std::string ReadSettingsFileText(const std::string& keyPath, const std::string& section, const std::string& name);

} // namespace tulk::test
