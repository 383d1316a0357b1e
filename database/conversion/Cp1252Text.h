#pragma once

#include <string>
#include <string_view>

// Text of Windows code page 1252 as UTF-8. The five bytes that the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters of the same number, as Windows converts them.
std::string Cp1252ToUtf8(std::string_view text);
