#pragma once

#include <cstdint>
#include <string>

// Writes a package's payload to folder\name inside `root` (made private when
// missing). The folder may be `root` itself or below it, absolute or relative
// to it, with "\" or "/" between names; its last level is made when missing.
// Refused, writing nothing: a ".." anywhere, a path that leaves `root`, a
// symbolic link on the way, a target longer than 259 characters. The bytes go
// to a temporary name first and are renamed over the target only when all
// were written, so a failed write leaves no file.
[[nodiscard]] bool ExtractPayload(const std::string& root, const std::string& folder, const std::string& name,
                                  const std::uint8_t* data, std::uint32_t length);
