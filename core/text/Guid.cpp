/*
 * Creates, stores and checks GUIDs written as upper-case hexadecimal digits without braces or
 * dashes. New ones come from platform::UuidCreate and are spelled out by GuidText; CGuid keeps the
 * text as a string and folds what it is given to upper case, while GuidKey copies it unfolded into
 * a fixed array.
 */
#include "core/text/Guid.h"

#include "core/text/TextFormat.h"

#include <algorithm>
#include <cstring>

namespace {

std::string GuidText(const platform::GUID& guid)
{
    return FormatString("%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", unsigned{guid.Data1},
                        unsigned{guid.Data2}, unsigned{guid.Data3}, unsigned{guid.Data4[0]},
                        unsigned{guid.Data4[1]}, unsigned{guid.Data4[2]}, unsigned{guid.Data4[3]},
                        unsigned{guid.Data4[4]}, unsigned{guid.Data4[5]}, unsigned{guid.Data4[6]},
                        unsigned{guid.Data4[7]});
}

void ToUpperAscii(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

} // namespace

CGuid::CGuid() : std::string(CreateGuidString()) {}

// The int only selects this overload, which starts empty instead of creating a GUID.
CGuid::CGuid(int) {}

void CGuid::Assign(const CGuid& other)
{
    SetText(other);
}

void CGuid::SetText(const std::string& text)
{
    std::string::operator=(text);
    ToUpperAscii(*this);
}

const char* GuidKey::Format(const platform::GUID* guid)
{
    // A null guid keeps the earlier text and returns that.
    if (guid)
        SetStdString(GuidText(*guid));
    return text;
}

const char* GuidKey::SetText(const char* source)
{
    // The whole array is cleared first because operator== compares all of its bytes: the tail of a
    // longer earlier text would make equal keys differ.
    std::memset(text, 0, sizeof text);
    if (source)
        std::memcpy(text, source, strnlen(source, kLength));
    return text;
}

const char* GuidKey::SetStdString(const std::string& source)
{
    std::memset(text, 0, sizeof text);
    std::memcpy(text, source.data(), std::min(source.size(), kLength));
    return text;
}

const char* GuidKey::SetTextOrNew(const char* source)
{
    // Only null asks for a new GUID; an empty string gives an empty key.
    if (source)
        return SetText(source);
    const platform::GUID guid = platform::UuidCreate();
    return Format(&guid);
}

bool operator==(const GuidKey& a, const GuidKey& b)
{
    return std::memcmp(a.text, b.text, sizeof a.text) == 0;
}

bool IsValidGuidString(const std::string& text)
{
    if (text.size() != GuidKey::kLength)
        return false;
    // Lower-case a to f fail here, so such text passes only once folded, as CGuid::SetText does.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string CreateGuidString()
{
    return GuidText(platform::UuidCreate());
}
