#pragma once

#include <string>

// What counts as an e-mail address wherever the member types one: no
// separator, blank or slash in it, something before its first "@", at least
// one character between that "@" and the last ".", and something after that
// ".". Nothing else is tested.
bool IsValidEmailAddress(const std::string& text);
// The rule, telling the member when the text fails it.
bool ValidateEmailAddress(const std::string& text);
// The notice that a typed text is no e-mail address. Always 0.
int ShowInvalidEmailMessage();
