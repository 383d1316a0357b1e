#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file of a folder whose name equals name ignoring ASCII case; none when
// the folder holds no such file (or cannot be listed). Tables of the old
// product were written by Windows, which ignores case.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name);

// One xBase table, read only: the .dbf file with its memo file (.dbt of dBase
// or .fpt of FoxPro), both held in memory. Every offset taken from the files
// is checked against their sizes, so damaged files give read errors, never
// reads outside them. Texts come out as UTF-8 (the files hold code page 1252).
class XBaseTable {
public:
    enum class MemoFormat { None, Dbt, Fpt };
    enum class RowState { Live, Deleted, Broken };

    struct Field {
        std::string name;
        char type = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    // Reads the table file and the memo file beside it (same stem, ".fpt" or
    // ".dbt" ignoring case); false when the table file cannot be read or its
    // header is broken.
    [[nodiscard]] bool Load(const std::filesystem::path& dbfPath);
    // The same over bytes already read.
    [[nodiscard]] bool Parse(std::string dbf, std::string memo, MemoFormat format);

    std::uint32_t GetRecordCount() const { return m_recordCount; }
    const std::vector<Field>& GetFields() const { return m_fields; }
    // The index of the field named so, ignoring ASCII case; -1 when none is.
    int FindField(std::string_view name) const;

    // Broken when the row lies (partly) outside the file or its deletion
    // mark is neither blank nor '*'.
    RowState GetRowState(std::uint32_t row) const;
    // The value as text: character fields without their trailing pad blanks,
    // numbers without their leading and trailing ones, integers in decimal,
    // memos whole. False on a broken row or value.
    [[nodiscard]] bool ReadText(std::uint32_t row, int field, std::string& text) const;
    // Integer, numeric, character and logical fields; a blank value is 0.
    [[nodiscard]] bool ReadInt(std::uint32_t row, int field, std::int32_t& value) const;
    // The bytes of a memo value as stored; null is set for a row that has
    // none. False when the value cannot be read whole.
    [[nodiscard]] bool ReadMemo(std::uint32_t row, int field, std::string& bytes, bool& null) const;

    static bool IsMemoField(const Field& field);

private:
    // The field's bytes in the row; nullopt for a broken row or field.
    std::optional<std::string_view> RawValue(std::uint32_t row, int field) const;

    std::string m_dbf;
    std::string m_memo;
    MemoFormat m_memoFormat = MemoFormat::None;
    std::uint8_t m_version = 0;
    std::uint32_t m_recordCount = 0;
    std::size_t m_headerLength = 0;
    std::size_t m_recordLength = 0;
    std::vector<Field> m_fields;
};
