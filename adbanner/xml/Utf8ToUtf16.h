#pragma once

#include <cstdint>

// Converts the UTF-8 bytes of a feed into UTF-16 units in `out` (room for
// `outCapacity` units; no terminating zero) and answers how many it wrote,
// or -1 on failure (what was written before stays). A leading EF BB BF is
// skipped and sets hadBom. Lenient as the feeds' writers were: overlong
// forms and encoded surrogates pass as they come; a byte 0x80-0xBF or
// 0xF8-0xFF where a sequence starts, a bad or missing continuation byte, a
// code point above U+10FFFF or too little room fail. n bytes never give
// more than n units.
std::int32_t Utf8ToUtf16(const char* bytes, std::int32_t byteCount, char16_t* out, std::int32_t outCapacity,
                         bool& hadBom);
