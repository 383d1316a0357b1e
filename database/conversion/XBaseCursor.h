#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class XBaseTable;

// The rows of one statement over an xBase table: every live row, or the
// rows a lookup found, in file order; deleted rows are skipped. The values
// of the current row are read by column number (of the selected columns).
class XBaseCursor {
public:
    enum class Fetch { Row, End, Error };

    using RowList = std::shared_ptr<const std::vector<std::uint32_t>>;

    // columns: the table's field indexes of the selected columns. rows: the
    // row numbers to visit; null for all of them.
    XBaseCursor(std::shared_ptr<const XBaseTable> table, std::vector<int> columns, RowList rows);

    // Moves to the next row; Error for a row the file holds only in part.
    [[nodiscard]] Fetch Next();

    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // The column with that name, ignoring case; -1 when none has it.
    int FindColumn(std::string_view name) const;
    [[nodiscard]] bool GetText(int column, std::string& text) const;
    [[nodiscard]] bool GetInt(int column, std::int32_t& value) const;
    [[nodiscard]] bool GetMemo(int column, std::string& bytes, bool& null) const;

private:
    int FieldOf(int column) const;

    std::shared_ptr<const XBaseTable> m_table;
    std::vector<int> m_columns;
    RowList m_rows;
    // Index into m_rows (or the row number for all rows) of the next row.
    std::uint64_t m_next = 0;
    std::uint32_t m_row = 0;
    bool m_onRow = false;
};
