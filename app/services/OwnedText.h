#pragma once

#include <string>

class ArgList;
class NamedUiEvent;

// Adds a heap copy of the text to the list as an owned value (a std::string*),
// freed with the list's last share.
void AddOwnedText(ArgList& args, const std::string& text);
// Adds a heap copy of the key (a GuidKey, 32 characters and a zero) as an owned value.
void AddOwnedKey(ArgList& args, const std::string& key);
// Free function of owned values that are plain heap texts.
void FreeOwnedValue(void* value);
// Fires the list of owned values; the event then owns them. Without the
// event they are freed here.
void FireOwnedArgs(const NamedUiEvent& event, ArgList& args);
