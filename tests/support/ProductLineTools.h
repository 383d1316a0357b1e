#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tulk::test {

// What the tests of both product-line libraries share: files, the registry
// as the libraries leave it, the loopback server's record and the C hosts'
// output.

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The value at the key path below HKEY_LOCAL_MACHINE as text (a DWORD in
// decimal, a text without its zero), "" when missing.
std::string MachineRegistryValue(const std::string& keyPath, const std::string& name);
// "<method> <if-modified-since>" of the server's recorded requests of the path.
std::vector<std::string> RecordedRequests(LoopbackServer& server, const std::string& path);

// A host's lines up to and with `last`, or to its end (each line waited for, bounded).
std::vector<std::string> ReadUntil(ChildProcess& host, const std::string& last);
// The lines of `lines` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

} // namespace tulk::test
