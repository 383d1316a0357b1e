#pragma once

#include <cstdint>

// One row of an options page's binding table: which control shows which
// option, and how its value is checked. A row of kind kEnd closes the table.
struct OptionBinding {
    // Control kinds.
    static constexpr std::uint16_t kEnd = 0;
    static constexpr std::uint16_t kEdit = 1;   // text
    static constexpr std::uint16_t kCheck = 2;  // 1 ticked, 0 not
    static constexpr std::uint16_t kList = 3;   // the item data of the selected item
    static constexpr std::uint16_t kRadio = 4;  // the index of the ticked button in its group
    static constexpr std::uint16_t kDate = 6;   // 16 bytes of calendar time, a binary option
    static constexpr std::uint16_t kCustom = 7; // loaded, saved and checked by the page

    // Check kinds.
    static constexpr std::int32_t kNoCheck = 0;
    static constexpr std::int32_t kMaxLength = 1;  // first limit: the longest text
    static constexpr std::int32_t kRange = 2;      // first and second limit: the number's bounds
    static constexpr std::int32_t kPageCheck = 3;  // the page's ValidateCustomControl
    static constexpr std::int32_t kDisplayOnly = 4; // never checked, never saved

    // Value types besides the option store's own (0 number, 1 text, 2 bytes).
    static constexpr std::int32_t kUnknownType = -1;

    const char* option = nullptr; // null for a control without option
    std::uint16_t kind = kEnd;
    std::uint16_t controlId = 0;
    std::int32_t valueType = kUnknownType; // read from the option store when the page opens
    std::int32_t check = kNoCheck;
    std::int32_t firstLimit = 0;
    std::int32_t secondLimit = 0;
};
