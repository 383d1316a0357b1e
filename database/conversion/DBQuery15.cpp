/*
 * Turns requests for old records into SQL text, runs it over a borrowed connection and copies the
 * rows into record fields. Select builds the text and passes it to OpenCursor, which leaves a
 * cursor that ReadRecord advances one row at a time through a field-to-column map made on the
 * first row. The object has one cursor, one map and one error text, so a new OpenCursor or GetBlob
 * ends the reading in progress.
 */
#include "database/conversion/DBQuery15.h"

#include "database/tables/DBField.h"
#include "database/sqlite/DBQuery.h"
#include "database/conversion/DBTable15.h"
#include "database/conversion/XBaseConnection.h"
#include "database/conversion/XBaseCursor.h"
#include "platform/DebugSink.h"

CDBQuery15::CDBQuery15(XBaseConnection* connection) : m_connection(connection) {}

CDBQuery15::~CDBQuery15() = default;

void CDBQuery15::LogError()
{
    platform::OutputDebugString("\t\t" + m_errorText + "\n");
}

// The cursor is local, so whatever the statement returns is dropped here, and rows opened earlier
// by OpenCursor stay open.
bool CDBQuery15::Execute(const std::string& sql)
{
    m_errorText.clear();
    std::unique_ptr<XBaseCursor> cursor;
    if (!m_connection) {
        m_errorText = "not connected";
    } else if (m_connection->Execute(sql, cursor, m_errorText)) {
        return true;
    }
    LogError();
    return false;
}

bool CDBQuery15::OpenCursor(const std::string& sql)
{
    m_errorText.clear();
    m_cursor.reset();
    // The map belongs to the previous statement. MapColumns compares only sizes, so a map left
    // over from another table with as many fields would be used for the new cursor.
    m_columns.clear();
    // BuildSelect leaves the text empty when its input is incomplete; that ends here as a failure
    // with no error text and nothing logged.
    if (sql.empty())
        return false;
    if (!m_connection) {
        m_errorText = "not connected";
    } else if (m_connection->Execute(sql, m_cursor, m_errorText) && m_cursor) {
        return true;
    } else if (m_errorText.empty()) {
        // Reached when the statement ran without an error text but gave no cursor: for this method
        // that is a failure too.
        m_errorText = "statement has no rows";
    }
    m_cursor.reset();
    LogError();
    return false;
}

void CDBQuery15::BuildSelect(std::string& sql, const CDBTable15* record, int count, const CDBField15* const* fields,
                             const std::string* const* values)
{
    sql.clear();
    if (!record)
        return;
    if (count <= 0) {
        sql = "SELECT * FROM " + record->GetName();
    } else if (fields && values) {
        sql = "SELECT * FROM " + record->GetName() + " WHERE ";
        AppendConditions(count, fields, values, sql);
    }
}

void CDBQuery15::AppendConditions(int count, const CDBField15* const* fields, const std::string* const* values,
                                  std::string& sql)
{
    for (int i = 0; i < count && fields[i] && values[i]; ++i) {
        if (i > 0)
            sql += " AND ";
        // An integer key with the value "7" ends in " = 7"; a key of another kind passes through
        // QuoteSQLValue first.
        sql += fields[i]->GetName() + " = " +
               (fields[i]->GetKind() == FieldKind_Integer ? *values[i] : QuoteSQLValue(*values[i]));
    }
}

bool CDBQuery15::Select(const CDBTable15& record, const CDBField15* keyField, const std::string& keyValue)
{
    const CDBField15* const fields[] = {keyField};
    const std::string* const values[] = {&keyValue};
    std::string sql;
    // Without a key field the count is 0, so BuildSelect takes the branch without WHERE and never
    // looks at the null in the array.
    BuildSelect(sql, &record, keyField ? 1 : 0, fields, values);
    return OpenCursor(sql);
}

bool CDBQuery15::SelectAll(const CDBTable15& record)
{
    return Select(record, nullptr, {});
}

bool CDBQuery15::ReadRecord(CDBTable15& record, bool& endOfData)
{
    endOfData = false;
    m_errorText.clear();
    if (!m_cursor)
        return false;
    switch (m_cursor->Next()) {
    case XBaseCursor::Fetch::End:
        // With the cursor gone, a further call returns false with endOfData false, so a reading
        // loop must stop as soon as endOfData is set.
        m_cursor.reset();
        endOfData = true;
        return true;
    case XBaseCursor::Fetch::Error:
        m_errorText = "a row of " + record.GetName() + " cannot be read";
        LogError();
        return false;
    case XBaseCursor::Fetch::Row:
        break;
    }
    // The columns are resolved before a field is written, so a missing column leaves the record as
    // it was. A value that fails in the loop below leaves the fields before it already holding the
    // new row.
    if (!MapColumns(record))
        return false;
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        CDBField15* const field = record.GetField(i);
        const int column = m_columns[static_cast<std::size_t>(i)];
        bool read = true;
        switch (field->GetKind()) {
        case FieldKind_Text:
        case FieldKind_Text2: {
            std::string text;
            // A field of a text kind that is not a CTextField15 has nowhere to put the text, and
            // the read fails.
            auto* const textField = dynamic_cast<CTextField15*>(field);
            read = read && textField && m_cursor->GetText(column, text);
            if (read)
                textField->SetText(text);
            break;
        }
        case FieldKind_Integer: {
            std::int32_t value = 0;
            read = read && m_cursor->GetInt(column, value);
            if (read)
                field->SetInt(value);
            break;
        }
        case FieldKind_Logical: {
            std::string text;
            read = read && m_cursor->GetText(column, text);
            // The code of the first character is stored, not 0 or 1: "T" gives 84, an empty text
            // 0.
            if (read)
                field->SetInt(text.empty() ? 0 : static_cast<signed char>(text[0]));
            break;
        }
        default:
            // Binary values are read on their own (GetBlob); the column must be there.
            break;
        }
        if (!read) {
            m_errorText = "column " + field->GetName() + " of " + record.GetName() + " cannot be read";
            LogError();
            return false;
        }
    }
    return true;
}

bool CDBQuery15::MapColumns(const CDBTable15& record)
{
    // The map is either empty or complete, so equal sizes mean it was made on an earlier row. Rows
    // of one cursor must therefore be read into records of the same table.
    if (static_cast<int>(m_columns.size()) == record.GetFieldCount())
        return true;
    m_columns.clear();
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        const std::string& name = record.GetField(i)->GetName();
        const int column = m_cursor->FindColumn(name);
        if (column < 0) {
            m_columns.clear();
            m_errorText = "no column " + name + " in " + record.GetName();
            LogError();
            return false;
        }
        m_columns.push_back(column);
    }
    return true;
}

bool CDBQuery15::SelectOne(CDBTable15& record, const CDBField15* keyField, const std::string& keyValue)
{
    bool endOfData = false;
    // After a match the cursor stays open until the next OpenCursor or the end of this object.
    return Select(record, keyField, keyValue) && ReadRecord(record, endOfData);
}

bool CDBQuery15::GetBlob(const CDBTable15& record, const CDBField15& blobField, const CDBField15& keyField,
                         const std::string& keyValue, std::string& data, bool& hasValue)
{
    data.clear();
    hasValue = false;
    const std::string sql = "SELECT " + blobField.GetName() + " FROM " + record.GetName() + " WHERE " +
                            keyField.GetName() + " = " + QuoteSQLValue(keyValue);
    if (!OpenCursor(sql))
        return false;
    const XBaseCursor::Fetch fetched = m_cursor->Next();
    bool null = true;
    // The statement selects a single column, hence index 0. Only the first matching row is looked
    // at.
    const bool read = fetched == XBaseCursor::Fetch::Row && m_cursor->GetMemo(0, data, null);
    // Closed before the result is judged, so no outcome leaves rows open.
    m_cursor.reset();
    if (!read) {
        m_errorText = fetched == XBaseCursor::Fetch::End ? "no row of " + record.GetName() + " with that key"
                                                         : blobField.GetName() + " cannot be read";
        LogError();
        return false;
    }
    // A null value is a success with hasValue false, which sets it apart from a stored value of no
    // bytes.
    hasValue = !null;
    return true;
}
