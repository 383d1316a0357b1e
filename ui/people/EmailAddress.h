#pragma once

#include <string>

// A plausible e-mail address: none of , ; : tab, line breaks, blank, / or \,
// something before the first "@", the last "." at least two characters after
// that "@" and something after the last ".".
[[nodiscard]] bool IsValidEmailAddress(const std::string& text);
