#pragma once

#include <string>

// Texts compared and checked with ASCII letter case alone, whatever the
// locale: keys, file names and addresses as the program stores them.

// The text with A-Z made a-z.
std::string AsciiLower(std::string text);
// Byte order after folding ASCII letters: "apple" before "Banana".
bool LessIgnoringCase(const std::string& a, const std::string& b);
// An http or https address, the scheme in any case, with something after
// "://".
bool IsWebAddress(const std::string& address);
