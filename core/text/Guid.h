#pragma once

#include "platform/Uuid.h"

#include <string>

// Every identity in the program is a GUID written as 32 upper-case hex digits,
// without braces or dashes.

// The text of the null GUID (all zero bits).
inline constexpr const char* kNullGuidText = "00000000000000000000000000000000";

// A GUID text: constructed without arguments it holds a new GUID; CGuid(0)
// starts empty for a later assignment. Assignments upper-case the text but do
// not check its length or digits.
class CGuid : public std::string {
public:
    CGuid();
    explicit CGuid(int);

    void Assign(const CGuid& other);
    void SetText(const std::string& text);
};

// A fixed 33-byte key: up to 32 characters of text, zero-filled, and a zero
// byte at index 32. Lives inside records and containers without allocation;
// copying is a byte copy. Besides GUID texts it holds other short keys (a
// collection's name). Each setter returns the key's text.
struct GuidKey {
    static constexpr size_t kLength = 32;

    char text[kLength + 1] = {};

    const char* Format(const platform::GUID* guid);
    // Copies at most 32 characters; a null text empties the key.
    const char* SetText(const char* source);
    const char* SetStdString(const std::string& source);
    // SetText, or a new GUID text when the source is null.
    const char* SetTextOrNew(const char* source);

    const char* c_str() const { return text; }
    bool empty() const { return text[0] == '\0'; }

    friend bool operator==(const GuidKey& a, const GuidKey& b);
};

static_assert(sizeof(GuidKey) == 33, "GuidKey is a fixed 33-byte record");

// True for exactly 32 characters of 0-9 and A-F (lower case is rejected).
bool IsValidGuidString(const std::string& text);

// The text of a new GUID.
std::string CreateGuidString();
