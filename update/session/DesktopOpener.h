#pragma once

#include <string_view>

// Hands the file to the desktop's opener: "xdg-open" found on PATH, run with
// the path as its one argument (no shell), and waited for. True when it
// started and ended with exit code 0.
bool openWithDesktop(std::u16string_view path);
