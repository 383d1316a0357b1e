#pragma once

#include <string>

class ArgList;

// Adds a heap copy of the text to the list as an owned value (a std::string*),
// freed with the list's last share.
void AddOwnedText(ArgList& args, const std::string& text);
// Free function of owned values that are plain heap texts.
void FreeOwnedValue(void* value);
