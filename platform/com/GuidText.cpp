/*
 * Converts a GUID to and from its 38-character braced text, and compares two GUIDs field by field.
 * Parsing checks the length and punctuation first, which is what lets ReadHex index the text
 * without bounds checks of its own. The digits go into a local GUID that reaches the caller only
 * when every one of them was valid.
 */
#include "platform/com/GuidText.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3
        && std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string GuidToRegistryText(const GUID& guid)
{
    // 32 digits, four hyphens and two braces make 38 characters; with the terminating zero that
    // fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at text[pos].
bool ReadHex(std::string_view text, std::size_t pos, std::size_t digits, std::uint32_t& value)
{
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = HexValue(text[pos + i]);
        if (digit < 0)
            return false;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then (1 << 4) | 15 = 31.
        // Eight digits fill the 32 bits exactly.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

} // namespace

bool GuidFromRegistryText(std::string_view text, GUID& out)
{
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return false;
    GUID guid;
    std::uint32_t value = 0;
    if (!ReadHex(text, 1, 8, value))
        return false;
    guid.Data1 = value;
    if (!ReadHex(text, 10, 4, value))
        return false;
    guid.Data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 15, 4, value))
        return false;
    guid.Data3 = static_cast<std::uint16_t>(value);
    // Where each digit pair of Data4 starts; the step from 22 to 25 passes over the hyphen at 24.
    static constexpr std::size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePositions[i], 2, value))
            return false;
        guid.Data4[i] = static_cast<std::uint8_t>(value);
    }
    out = guid;
    return true;
}

} // namespace platform
