#pragma once

#include <string>

// A zero-terminated wide text (UTF-32 code points on this platform) as
// UTF-8, sized from the conversion itself: characters that take three or
// four bytes fit whatever their number. Code points that are no characters
// (surrogates, beyond U+10FFFF) become U+FFFD. A null text gives "".
std::string StdStringFromWide(const wchar_t* text);
