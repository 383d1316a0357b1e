#pragma once

#include <string>

// The string table's text as a std::string. The module is the program's
// string table for null, the only one there is; kept for the callers' shape.
// True when the text is not empty.
bool LoadStringResource(std::string& out, unsigned id, const void* module = nullptr);
// The text, empty when there is none.
std::string StringFromResource(unsigned id, const void* module = nullptr);
