#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {

// Fixture packages and token streams, written by write_package.py (the
// layout as written down, apart from the C++ reader). `members` are the
// spec's JSON members besides "out", such as R"("uuid": "...", "major": 2)";
// see the script for the keys.
[[nodiscard]] bool WritePackage(const std::filesystem::path& out, const std::string& members);
// Many packages (path, members) in one run of the script.
[[nodiscard]] bool WritePackages(const std::vector<std::pair<std::filesystem::path, std::string>>& packages);
// The token stream the script compiles from the INI text.
[[nodiscard]] bool WriteScriptTokens(const std::filesystem::path& out, const std::string& ini);
// A package made from an INI source, as the build makes the shipped ones.
[[nodiscard]] bool WritePackageFromIni(const std::filesystem::path& ini, const std::filesystem::path& out);

// A JSON string of the text.
std::string JsonString(const std::string& text);

} // namespace tulk::test
