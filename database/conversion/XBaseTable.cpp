/*
 * Decodes a .dbf table and its memo file from bytes held in memory. Load() reads the files and
 * passes them to Parse(), which takes the sizes from the header and builds the field list; a table
 * is ready for reading only after Parse() has answered true. ReadText(), ReadInt() and ReadMemo()
 * get their bytes from RawValue(), which relies on GetRowState() for the row's bounds and on
 * Parse() for the field's. ReadMemo() then follows the block number found there into the memo
 * bytes.
 */
#include "database/conversion/XBaseTable.h"

#include "database/conversion/Cp1252Text.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr char kHeaderEnd = 0x0D;
constexpr std::size_t kFptHeaderSize = 512;
constexpr std::size_t kDbtDefaultBlock = 512;
constexpr char kDbtEnd = 0x1A;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::uint32_t Byte(std::string_view bytes, std::size_t at)
{
    // A char may be signed: without the cast a byte 0xFF would widen to 0xFFFFFFFF and spoil the
    // numbers put together from it. The index is not checked here, so callers compare sizes first.
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t Le16(std::string_view bytes, std::size_t at)
{
    // The low byte comes first: the bytes 0x41 0x01 give 0x0141, which is 321.
    return Byte(bytes, at) | Byte(bytes, at + 1) << 8;
}

std::uint32_t Le32(std::string_view bytes, std::size_t at)
{
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

std::uint32_t Be16(std::string_view bytes, std::size_t at)
{
    return Byte(bytes, at) << 8 | Byte(bytes, at + 1);
}

std::uint32_t Be32(std::string_view bytes, std::size_t at)
{
    return Be16(bytes, at) << 16 | Be16(bytes, at + 2);
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text)
{
    text = TrimRight(text);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// A decimal number with an optional sign and fraction (dropped); blank is 0.
bool ParseInteger(std::string_view text, std::int32_t& value)
{
    text = Trim(text);
    // The fraction must consist of digits and is cut off, not rounded: "12.75" gives 12 and "-3.9"
    // gives -3. From ".5" nothing is left, which then counts as 0.
    if (const auto dot = text.find('.'); dot != std::string_view::npos) {
        if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(dot) + 1, text.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        text = text.substr(0, dot);
    }
    if (text.empty() || text == "-" || text == "+") {
        value = 0;
        return true;
    }
    // from_chars accepts a minus sign but no plus sign.
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops without an error at the first foreign character, so "12A" is refused only
    // by the comparison of end. A number too large for 32 bits, such as 2147483648, comes back as
    // an error; value then keeps what it held.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name)
{
    std::error_code error;
    // The error_code overloads turn a folder that cannot be listed into nullopt instead of an
    // exception. If several names differ only in case, the first one listed wins.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (EqualIgnoringCase(it->path().filename().string(), name) && it->is_regular_file(error))
            return it->path();
    }
    return std::nullopt;
}

bool XBaseTable::Load(const std::filesystem::path& dbfPath)
{
    std::string dbf;
    if (!ReadWholeFile(dbfPath, dbf))
        return false;
    const std::string stem = dbfPath.stem().string();
    const std::filesystem::path folder = dbfPath.parent_path();
    std::string memo;
    MemoFormat format = MemoFormat::None;
    // The .fpt file is preferred when both kinds exist. A memo file that is there but unreadable
    // fails the whole load; without one the table still loads, and only rows that refer to a memo
    // give read errors.
    if (const auto fpt = FindFileIgnoringCase(folder, stem + ".fpt")) {
        format = MemoFormat::Fpt;
        if (!ReadWholeFile(*fpt, memo))
            return false;
    } else if (const auto dbt = FindFileIgnoringCase(folder, stem + ".dbt")) {
        format = MemoFormat::Dbt;
        if (!ReadWholeFile(*dbt, memo))
            return false;
    }
    return Parse(std::move(dbf), std::move(memo), format);
}

bool XBaseTable::Parse(std::string dbf, std::string memo, MemoFormat format)
{
    m_fields.clear();
    m_dbf = std::move(dbf);
    m_memo = std::move(memo);
    m_memoFormat = format;
    // The view must be taken from the member, since the parameter has been moved from.
    const std::string_view bytes = m_dbf;
    if (bytes.size() < kHeaderSize + 1)
        return false;
    m_version = static_cast<std::uint8_t>(Byte(bytes, 0));
    m_recordCount = Le32(bytes, 4);
    m_headerLength = Le16(bytes, 8);
    m_recordLength = Le16(bytes, 10);
    // The smallest header is 32 bytes and the end mark, the smallest record just the deletion
    // mark.
    if (m_headerLength < kHeaderSize + 1 || m_headerLength > bytes.size() || m_recordLength < 1)
        return false;

    std::size_t at = kHeaderSize;
    // Fields follow each other without gaps: with lengths 10 and 5 they start at 1 and 11, and the
    // record must be at least 16 bytes long.
    std::size_t offset = 1; // after the deletion mark
    while (at < m_headerLength && bytes[at] != kHeaderEnd) {
        if (at + kDescriptorSize > m_headerLength)
            return false;
        Field field;
        const std::string_view name = bytes.substr(at, 11);
        // Without a zero byte find() gives npos, and substr() then keeps all 11 characters.
        field.name = std::string(name.substr(0, name.find('\0')));
        field.type = bytes[at + 11];
        field.length = Byte(bytes, at + 16);
        // Character fields of more than 255 bytes keep the high byte of the
        // width where other fields keep their decimals.
        if (field.type == 'C')
            field.length |= Byte(bytes, at + 17) << 8;
        field.offset = offset;
        offset += field.length;
        // Keeps every field inside its record, which is why RawValue() can slice without checking
        // the field's end.
        if (offset > m_recordLength)
            return false;
        m_fields.push_back(std::move(field));
        at += kDescriptorSize;
    }
    // The loop must have stopped at the end mark; running into the end of the header means the
    // mark is absent.
    return at < m_headerLength && !m_fields.empty();
}

int XBaseTable::FindField(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (EqualIgnoringCase(m_fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

XBaseTable::RowState XBaseTable::GetRowState(std::uint32_t row) const
{
    // The header's count is only a claim, so the row is also measured against the file size below.
    if (row >= m_recordCount)
        return RowState::Broken;
    // Computed in 64 bits, because row times record length can exceed 32. With a header of 97
    // bytes and records of 50, row 2 starts at 197 and needs a file of at least 247 bytes.
    const std::uint64_t start = m_headerLength + std::uint64_t{row} * m_recordLength;
    if (start + m_recordLength > m_dbf.size())
        return RowState::Broken;
    switch (m_dbf[static_cast<std::size_t>(start)]) {
    case ' ':
        return RowState::Live;
    case '*':
        return RowState::Deleted;
    default:
        return RowState::Broken;
    }
}

std::optional<std::string_view> XBaseTable::RawValue(std::uint32_t row, int field) const
{
    // Deleted rows still give their values; skipping them is left to the caller. The view points
    // into m_dbf and ends with the next Parse().
    if (field < 0 || static_cast<std::size_t>(field) >= m_fields.size() || GetRowState(row) == RowState::Broken)
        return std::nullopt;
    const Field& f = m_fields[static_cast<std::size_t>(field)];
    const std::size_t start = m_headerLength + static_cast<std::size_t>(row) * m_recordLength + f.offset;
    return std::string_view(m_dbf).substr(start, f.length);
}

bool XBaseTable::IsMemoField(const Field& field)
{
    // dBase writes binary memos as 'B' with a ten-digit block number; in
    // Visual FoxPro 'B' is a double of eight bytes.
    return field.type == 'M' || field.type == 'G' || field.type == 'W' || field.type == 'P' ||
           (field.type == 'B' && field.length == 10);
}

bool XBaseTable::ReadText(std::uint32_t row, int field, std::string& text) const
{
    const auto raw = RawValue(row, field);
    if (!raw)
        return false;
    const Field& f = m_fields[static_cast<std::size_t>(field)];
    // A row without a memo is a success here and reads like an empty one; only ReadMemo() tells
    // the two apart.
    if (IsMemoField(f)) {
        std::string bytes;
        bool null = false;
        if (!ReadMemo(row, field, bytes, null))
            return false;
        text = Cp1252ToUtf8(bytes);
        return true;
    }
    switch (f.type) {
    case 'C':
    case 'D':
    case 'L':
        // Leading blanks of a character field are part of the value, while those of a number,
        // below, are padding.
        text = Cp1252ToUtf8(TrimRight(*raw));
        return true;
    case 'N':
    case 'F':
        text = Cp1252ToUtf8(Trim(*raw));
        return true;
    case 'I':
        // The width comes from the file, so it is checked before four bytes are read.
        if (raw->size() != 4)
            return false;
        text = std::to_string(static_cast<std::int32_t>(Le32(*raw, 0)));
        return true;
    default:
        return false;
    }
}

bool XBaseTable::ReadInt(std::uint32_t row, int field, std::int32_t& value) const
{
    const auto raw = RawValue(row, field);
    if (!raw)
        return false;
    switch (m_fields[static_cast<std::size_t>(field)].type) {
    case 'I':
        if (raw->size() != 4)
            return false;
        value = static_cast<std::int32_t>(Le32(*raw, 0));
        return true;
    case 'N':
    case 'F':
    case 'C':
        return ParseInteger(*raw, value);
    case 'L': {
        // T and Y in either case give 1; any other mark, and an empty field, gives 0.
        const char c = raw->empty() ? ' ' : LowerAscii((*raw)[0]);
        value = c == 't' || c == 'y' ? 1 : 0;
        return true;
    }
    default:
        return false;
    }
}

bool XBaseTable::ReadMemo(std::uint32_t row, int field, std::string& bytes, bool& null) const
{
    // The results are set for "no memo" first, and bytes and null change only on success. A failed
    // read thus also leaves null true, so the return value has to be looked at first.
    bytes.clear();
    null = true;
    const auto raw = RawValue(row, field);
    if (!raw || !IsMemoField(m_fields[static_cast<std::size_t>(field)]))
        return false;
    std::uint64_t block = 0;
    // Four bytes hold the block number in binary; other widths hold it as padded decimal text,
    // where "        12" is block 12 and a blank field is block 0.
    if (raw->size() == 4) {
        block = Le32(*raw, 0);
    } else {
        const std::string_view digits = Trim(*raw);
        if (!digits.empty() && !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        std::uint32_t parsed = 0;
        if (!digits.empty() &&
            std::from_chars(digits.data(), digits.data() + digits.size(), parsed).ec != std::errc())
            return false;
        block = parsed;
    }
    // The memo file begins with its header, so block 0 cannot hold a value and stands for "none".
    if (block == 0)
        return true;

    const std::string_view memo = m_memo;
    switch (m_memoFormat) {
    case MemoFormat::None:
        return false;
    case MemoFormat::Fpt: {
        if (memo.size() < kFptHeaderSize)
            return false;
        const std::uint64_t blockSize = Be16(memo, 6);
        // Block 9 of 64 bytes starts at 576. Its length is read at 580 and the value begins at
        // 584, so a value of 100 bytes needs a file of at least 684.
        const std::uint64_t start = block * blockSize;
        if (blockSize == 0 || start < kFptHeaderSize || start + 8 > memo.size())
            return false;
        const std::uint64_t length = Be32(memo, static_cast<std::size_t>(start) + 4);
        if (start + 8 + length > memo.size())
            return false;
        bytes.assign(memo.substr(static_cast<std::size_t>(start) + 8, static_cast<std::size_t>(length)));
        null = false;
        return true;
    }
    case MemoFormat::Dbt: {
        if (memo.size() < kDbtDefaultBlock)
            return false;
        // dBase IV keeps its block size in the header and starts every value
        // with a mark and its length; dBase III has 512-byte blocks and ends
        // values with 0x1A.
        const std::uint64_t headerBlock = Le16(memo, 20);
        const std::uint64_t blockSize = m_version == 0x83 || headerBlock == 0 ? kDbtDefaultBlock : headerBlock;
        const std::uint64_t start = block * blockSize;
        if (start < kDbtDefaultBlock || start >= memo.size())
            return false;
        const auto at = static_cast<std::size_t>(start);
        // The mark ends in a zero byte, so its length is given explicitly; otherwise the view
        // would stop after three bytes and never match.
        if (start + 8 <= memo.size() && memo.substr(at, 4) == std::string_view("\xFF\xFF\x08\x00", 4)) {
            const std::uint64_t length = Le32(memo, at + 4);
            // The stored length includes the 8 bytes of mark and length: 20 means 12 bytes of
            // value, 8 an empty one. Less than 8 would wrap around in the subtraction below.
            if (length < 8 || start + length > memo.size())
                return false;
            bytes.assign(memo.substr(at + 8, static_cast<std::size_t>(length - 8)));
        } else {
            const std::size_t end = memo.find(kDbtEnd, at);
            // Without an end mark the value is cut short, and it is refused rather than returned
            // in part.
            if (end == std::string_view::npos)
                return false;
            bytes.assign(memo.substr(at, end - at));
        }
        null = false;
        return true;
    }
    }
    return false;
}
