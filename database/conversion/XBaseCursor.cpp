/*
 * Walks a table forward once and hands out the values of the row it stands on. Next() chooses that
 * row; the getters map a column number to a table field through FieldOf() and leave the decoding
 * to the table, so they fail until Next() has answered Row.
 */
#include "database/conversion/XBaseCursor.h"

#include "database/conversion/XBaseTable.h"

XBaseCursor::XBaseCursor(std::shared_ptr<const XBaseTable> table, std::vector<int> columns, RowList rows)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

XBaseCursor::Fetch XBaseCursor::Next()
{
    // Cleared first, so that after End or Error the getters fail instead of reading the previous
    // row again.
    m_onRow = false;
    const std::uint64_t end = m_rows ? m_rows->size() : m_table->GetRecordCount();
    while (m_next < end) {
        const auto row = static_cast<std::uint32_t>(m_rows ? (*m_rows)[static_cast<std::size_t>(m_next)] : m_next);
        ++m_next;
        switch (m_table->GetRowState(row)) {
        case XBaseTable::RowState::Deleted:
            continue;
        case XBaseTable::RowState::Broken:
            // A broken row ends the walk: the next call answers End and does not try the rows
            // behind it.
            m_next = end;
            return Fetch::Error;
        case XBaseTable::RowState::Live:
            m_row = row;
            m_onRow = true;
            return Fetch::Row;
        }
    }
    return Fetch::End;
}

int XBaseCursor::FindColumn(std::string_view name) const
{
    const int field = m_table->FindField(name);
    // A field selected twice is found at its first column.
    for (std::size_t i = 0; field >= 0 && i < m_columns.size(); ++i) {
        if (m_columns[i] == field)
            return static_cast<int>(i);
    }
    return -1;
}

int XBaseCursor::FieldOf(int column) const
{
    return m_onRow && column >= 0 && column < GetColumnCount() ? m_columns[static_cast<std::size_t>(column)] : -1;
}

bool XBaseCursor::GetText(int column, std::string& text) const
{
    const int field = FieldOf(column);
    return field >= 0 && m_table->ReadText(m_row, field, text);
}

bool XBaseCursor::GetInt(int column, std::int32_t& value) const
{
    const int field = FieldOf(column);
    return field >= 0 && m_table->ReadInt(m_row, field, value);
}

bool XBaseCursor::GetMemo(int column, std::string& bytes, bool& null) const
{
    const int field = FieldOf(column);
    return field >= 0 && m_table->ReadMemo(m_row, field, bytes, null);
}
