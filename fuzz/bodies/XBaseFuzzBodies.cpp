#include "fuzz/bodies/FuzzBodies.h"

#include "database/conversion/XBaseTable.h"

#include <algorithm>
#include <string_view>

namespace {

// Rows and fields looked at per input: enough for every layout, bounded so a
// header that announces millions of rows does not stall the fuzzer.
constexpr std::uint32_t kMaxRows = 4096;

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80          ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::string FuzzXBaseTable(const std::uint8_t* data, std::size_t size)
{
    // Input: one byte for the memo layout, four bytes (little-endian) for the
    // table file's length, the table file, then the memo file.
    if (size < 5)
        return {};
    const auto format = static_cast<XBaseTable::MemoFormat>(data[0] % 3);
    const std::size_t announced = data[1] | data[2] << 8 | data[3] << 16 | static_cast<std::size_t>(data[4]) << 24;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    const std::size_t dbfLength = std::min(announced, rest.size());

    XBaseTable table;
    if (!table.Parse(std::string(rest.substr(0, dbfLength)), std::string(rest.substr(dbfLength)), format))
        return {};
    const std::uint32_t rows = std::min(table.GetRecordCount(), kMaxRows);
    const int fields = static_cast<int>(table.GetFields().size());
    for (std::uint32_t row = 0; row < rows; ++row) {
        const bool broken = table.GetRowState(row) == XBaseTable::RowState::Broken;
        for (int field = 0; field < fields; ++field) {
            std::string text;
            std::string memo;
            std::int32_t number = 0;
            bool null = false;
            const bool textRead = table.ReadText(row, field, text);
            const bool numberRead = table.ReadInt(row, field, number);
            const bool memoRead = table.ReadMemo(row, field, memo, null);
            if (broken && (textRead || numberRead || memoRead))
                return "a value was read from a broken row";
            if (textRead && !IsUtf8(text))
                return "a text value is not UTF-8";
            if (memoRead && null && !memo.empty())
                return "a memo without value has bytes";
        }
    }
    return {};
}
