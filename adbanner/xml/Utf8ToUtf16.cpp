/*
 * Decodes one UTF-8 sequence per round: the lead byte gives the length and the top bits, each
 * continuation byte adds six more, and the code point leaves as one unit or a surrogate pair.
 */
#include "adbanner/xml/Utf8ToUtf16.h"

std::int32_t Utf8ToUtf16(const char* bytes, std::int32_t byteCount, char16_t* out, std::int32_t outCapacity,
                         bool& hadBom)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::int32_t i = 0;
    hadBom = byteCount >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF;
    if (hadBom)
        i = 3;
    std::int32_t written = 0;
    while (i < byteCount) {
        const unsigned char lead = in[i++];
        std::uint32_t cp = lead;
        int continuation = 0;
        if (lead >= 0x80) {
            if (lead < 0xC0 || lead >= 0xF8)
                return -1;
            if (lead < 0xE0) {
                continuation = 1, cp = lead & 0x1Fu;
            } else if (lead < 0xF0) {
                continuation = 2, cp = lead & 0x0Fu;
            } else {
                continuation = 3, cp = lead & 0x07u;
            }
        }
        for (; continuation > 0; --continuation) {
            // The bound is tested before the byte is read, so a sequence cut short by the end
            // fails without reading past it.
            if (i >= byteCount || (in[i] & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (in[i++] & 0x3Fu);
        }
        if (cp <= 0xFFFF) {
            if (written >= outCapacity)
                return -1;
            out[written++] = static_cast<char16_t>(cp);
        } else if (cp <= 0x10FFFF) {
            if (written + 1 >= outCapacity)
                return -1;
            // For U+1F600 the subtraction leaves 0xF600: its top bits 0x3D make 0xD83D, and the
            // low ten bits 0x200 make 0xDE00.
            out[written++] = static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            return -1;
        }
    }
    return written;
}
