#pragma once

#include <string>

// Whether any of the user's albums shares the file: an album holding it is
// public ("0002"), or is a top-level private album ("0003"), or has a
// top-level ancestor that is private. One query for any thread but the
// database's; false also when it cannot run.
[[nodiscard]] bool IsFileShared(const std::string& fileGuid);
