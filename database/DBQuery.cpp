/*
 * Turns field objects and table records into SQL text and runs it on one SQLite connection. Insert
 * and Update first flatten a record into m_columns and m_tableName, from which the text is then
 * built; the conditional statements go straight from parallel arrays of key fields and values to
 * text. An empty string from a builder means refusal, and the methods that run the text answer
 * false or -1 for it. Statements that finish in one call are prepared, stepped and finalized under
 * the connection's lock. Selects instead leave a cursor in m_cursor for ReadRow, and the next
 * select on the same object replaces it.
 */
#include "database/DBQuery.h"

#include "database/DBField.h"
#include "database/DBTable.h"
#include "database/SQLiteWrapper.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace {

// SQLite's type code for a blob value. Text and NULL have other codes, so GetBlob treats a column
// holding either as not found.
constexpr int SqliteBlobType = 4;

std::string FormatDouble(double value)
{
    // to_chars ignores the C locale, which the GUI may have set to a decimal
    // comma; "%f" would then break the SQL text.
    char buffer[400];
    // The longest finite result is a sign, 309 integer digits, the point and 6 decimals, 317
    // characters, so 400 are enough. Six decimals are also the precision that gets stored: 0.1
    // becomes 0.100000 and 0.0000001 becomes 0.000000.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    // to_chars writes no terminating zero, so the end has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

// A plain decimal number (optionally signed, with fraction and exponent when
// allowed) that can stand unquoted in SQL.
bool IsPlainNumber(std::string_view text, bool allowFraction)
{
    // Scans sign, digits, fraction and exponent in turn. For "-1.5e3" i moves past the sign,
    // digits reaches 2, the exponent adds one digit and i ends at the size, so it is accepted.
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (allowFraction && i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits before and after the point count together, so "5." and ".5" pass while "-", "." and
    // the empty text do not.
    if (digits == 0)
        return false;
    if (allowFraction && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++exponentDigits;
        }
        // An exponent mark needs digits of its own: "1e" and "1e+" are refused.
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, a trailing space included, makes the text no number.
    return i == text.size();
}

// Writes the right-hand side of one condition. For an integer key "12" stays 12, while "12 x"
// becomes '12 x' and "1.5" becomes '1.5'. Keys of the other kinds, 64-bit integers included, are
// always quoted.
std::string ConditionValue(const CDBField& field, std::string_view value)
{
    // Integer and double keys are written as numbers, but only when the text
    // really is one; anything else is quoted so that it stays a value.
    const int kind = field.GetKind();
    if ((kind == FieldKind_Integer && IsPlainNumber(value, false)) ||
        (kind == FieldKind_Double && IsPlainNumber(value, true)))
        return std::string(value);
    return QuoteSQLValue(value);
}

// Shared by the select, count and delete builders. With two keys the result looks like SELECT *
// FROM T WHERE A = 5 AND B = 'x'.
std::string BuildWithHead(std::string head, const CDBTable* record, const CDBField* const* keyFields,
                          const std::string_view* values, int count)
{
    if (!record)
        return {};
    std::string text = std::move(head) + record->GetTableName();
    // No conditions means the whole table. CountAll, DeleteAll and SelectAll depend on this, so a
    // count that is 0 by mistake in a delete reaches every row.
    if (count <= 0)
        return text;
    if (!keyFields || !values)
        return {};
    text += " WHERE ";
    // A null key field discards the text altogether. Dropping just that condition would widen the
    // statement, which for a delete means losing rows.
    if (!CDBQuery::AppendConditions(text, count, keyFields, values))
        return {};
    return text;
}

} // namespace

// Makes an SQL string literal by doubling each single quote: it's becomes 'it''s'. An empty value
// gives '', not NULL.
std::string QuoteSQLValue(std::string_view value)
{
    // SQLite stops reading SQL text at a zero byte, so one inside the literal would cut off the
    // closing quote and the rest of the statement. The value is shortened to what stands before
    // it.
    const size_t end = value.find('\0');
    if (end != std::string_view::npos)
        value = value.substr(0, end);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '\'';
    for (const char c : value) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

CDBQuery::CDBQuery(SQLiteWrapper& connection) : m_db(connection) {}

CDBQuery::~CDBQuery() = default;

// Turns the connection's runtime_error into a null pointer, so callers test for null instead of
// catching. Exceptions of other kinds, such as bad_alloc, still pass through.
std::unique_ptr<SQLiteStatement> CDBQuery::Prepare(const std::string& sql)
{
    try {
        return m_db.Prepare(sql);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

bool CDBQuery::Execute(const std::string& sql)
{
    // Held until the function returns, so that preparing, stepping and finalizing happen as one
    // unit towards other users of the lock.
    const auto lock = m_db.Lock();
    auto statement = Prepare(sql);
    if (!statement)
        return false;
    const bool done = m_db.Step(*statement);
    CloseStatement(statement);
    return done;
}

bool CDBQuery::OpenCursor(const std::string& sql)
{
    // Empty text is a builder's refusal. It returns before the old cursor is touched, so that one
    // stays open.
    if (sql.empty())
        return false;
    // The old cursor goes before the new text is prepared. If preparing fails there is no cursor
    // at all, and ReadRow answers false instead of reading rows of the earlier query.
    m_cursor.reset();
    m_cursor = Prepare(sql);
    return m_cursor != nullptr;
}

// Answers the first column of the first row, 0 when there is no row and -1 on failure. A count
// cannot be negative, so the count methods can pass -1 on as their error value.
int CDBQuery::QueryInt(const std::string& sql)
{
    const auto lock = m_db.Lock();
    auto statement = Prepare(sql);
    if (!statement)
        return -1;
    int value = 0;
    switch (m_db.StepRow(*statement)) {
    case SQLiteWrapper::StepResult::Row:
        value = m_db.ColumnInt(*statement, 0);
        break;
    case SQLiteWrapper::StepResult::Done:
        break;
    case SQLiteWrapper::StepResult::Failed:
        value = -1;
        break;
    }
    CloseStatement(statement);
    return value;
}

// Steps the cursor once and spreads the row over the records in order, as for a join: if the first
// has 3 fields, the second starts at column 3. Columns are matched by position, not by name, so
// the field order must be the column order of the result.
bool CDBQuery::ReadRow(CDBTable* const* records, int count, bool* endOfData)
{
    bool ignored = false;
    // Lets the code below set the flag without asking each time whether the caller wanted it.
    bool& end = endOfData ? *endOfData : ignored;
    end = false;
    if (!records || !m_cursor)
        return false;
    const auto lock = m_db.Lock();
    switch (m_db.StepRow(*m_cursor)) {
    case SQLiteWrapper::StepResult::Row:
        break;
    // Running out of rows is a success: the answer is true with the flag set, and the records keep
    // their former values. Loops must therefore test the flag, not only the result.
    case SQLiteWrapper::StepResult::Done:
        end = true;
        return true;
    case SQLiteWrapper::StepResult::Failed:
        // The flag is set on failure too, so a loop that watches only the flag also ends.
        end = true;
        return false;
    }
    int column = 0;
    for (int r = 0; r < count; ++r) {
        CDBTable* record = records[r];
        // A null record takes up no columns; the next record goes on where the last one stopped.
        if (!record)
            continue;
        const int fieldCount = record->GetFieldCount();
        // The column advances for every field, also for one that none of the casts below matches,
        // such as a blob. Otherwise all later fields would read their neighbour's value.
        for (int i = 0; i < fieldCount; ++i, ++column) {
            CDBField* field = record->GetField(i);
            if (!field)
                return false;
            if (auto* text = dynamic_cast<CTextField*>(field)) {
                text->SetValue(m_db.ColumnText(*m_cursor, column));
            } else if (auto* integer = dynamic_cast<CIntField*>(field)) {
                integer->SetValue(m_db.ColumnInt(*m_cursor, column));
            } else if (auto* real = dynamic_cast<CDoubleField*>(field)) {
                real->SetValue(m_db.ColumnDouble(*m_cursor, column));
            } else if (auto* wide = dynamic_cast<CInt64Field*>(field)) {
                // Read as text and parsed, which keeps all 64 bits. Where from_chars finds no
                // number or one out of range it leaves value alone, so the field becomes 0.
                const std::string digits = m_db.ColumnText(*m_cursor, column);
                int64_t value = 0;
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
                wide->SetValue(value);
            }
        }
    }
    return true;
}

bool CDBQuery::ReadRecord(CDBTable& record, bool* endOfData)
{
    CDBTable* records[] = {&record};
    return ReadRow(records, 1, endOfData);
}

// Accepts a null pointer and leaves the pointer null. Callers hold the connection's lock while the
// statement is finalized; the cursor is not closed through here.
void CDBQuery::CloseStatement(std::unique_ptr<SQLiteStatement>& statement)
{
    if (statement)
        m_db.Finalize(*statement);
    statement.reset();
}

// Fills m_columns and m_tableName for BuildInsert or BuildUpdate, one entry for each field. On
// false the entries may be incomplete, so the builders must not be called then.
bool CDBQuery::LoadRecord(const CDBTable* record, const CDBField* keyField)
{
    m_columns.clear();
    m_tableName.clear();
    if (!record)
        return false;
    m_tableName = record->GetTableName();
    const int count = record->GetFieldCount();
    const std::string keyName = keyField ? keyField->GetName() : std::string();
    for (int i = 0; i < count; ++i) {
        const CDBField* field = record->GetField(i);
        if (!field)
            return false;
        Column column;
        const int kind = field->GetKind();
        // Blobs never go into the SQL text; the builders skip this nameless entry and SetBlob
        // writes the data separately. As this test comes before the key test, a blob field cannot
        // serve as the key.
        if (kind == FieldKind_Blob) {
            column.blob = true;
            m_columns.push_back(std::move(column));
            continue;
        }
        column.name = field->GetName();
        // Compared by name, so keyField may belong to another record object. The key's own value
        // is not loaded: BuildUpdate takes the one it is given. Insert passes no key field, so
        // there the key column gets its value like the others.
        if (keyField && column.name == keyName) {
            column.key = true;
            m_columns.push_back(std::move(column));
            continue;
        }
        switch (kind) {
        case FieldKind_Text:
        case FieldKind_Text2: {
            // The kind is only a number the field reports; the cast confirms that the object
            // really is of the class whose value is read.
            const auto* text = dynamic_cast<const CTextField*>(field);
            if (!text)
                return false;
            column.value = text->GetValue();
            break;
        }
        case FieldKind_Integer:
        case FieldKind_Logical: {
            const auto* integer = dynamic_cast<const CIntField*>(field);
            if (!integer)
                return false;
            if (kind == FieldKind_Integer) {
                column.value = std::to_string(integer->GetValue());
                column.numeric = true;
            } else {
                // Not marked numeric, so it is written as the quoted text 'TRUE' or 'FALSE'; every
                // value but 0 counts as true.
                column.value = integer->GetValue() ? "TRUE" : "FALSE";
            }
            break;
        }
        case FieldKind_Double: {
            const auto* real = dynamic_cast<const CDoubleField*>(field);
            if (!real)
                return false;
            column.value = FormatDouble(real->GetValue());
            column.numeric = true;
            break;
        }
        case FieldKind_Int64: {
            const auto* wide = dynamic_cast<const CInt64Field*>(field);
            if (!wide)
                return false;
            // Left non-numeric, so it is written in quotes, just as ConditionValue quotes keys of
            // this kind.
            column.value = std::to_string(wide->GetValue());
            break;
        }
        default:
            return false;
        }
        m_columns.push_back(std::move(column));
    }
    return true;
}

// Builds, for example, INSERT INTO T (A,B) VALUES (1,'x'). Both lists grow in the same pass, so
// names and values stay paired. A blob column is not named and gets the table's default until
// SetBlob fills it.
std::string CDBQuery::BuildInsert() const
{
    std::string names;
    std::string values;
    for (const Column& column : m_columns) {
        if (column.blob)
            continue;
        if (!names.empty()) {
            names += ',';
            values += ',';
        }
        names += column.name;
        values += column.numeric ? column.value : QuoteSQLValue(column.value);
    }
    return "INSERT INTO " + m_tableName + " (" + names + ") VALUES (" + values + ")";
}

// Builds, for example, UPDATE T SET B='x',C=2 WHERE A='7'. The key column appears only in the
// WHERE clause, so an update cannot change a row's key.
std::string CDBQuery::BuildUpdate(std::string_view keyValue) const
{
    std::string text = "UPDATE " + m_tableName + " SET ";
    const Column* key = nullptr;
    bool first = true;
    for (const Column& column : m_columns) {
        if (column.blob)
            continue;
        if (column.key) {
            key = &column;
            continue;
        }
        // A flag rather than the index decides about the comma, since skipped blob and key columns
        // may come first.
        if (!first)
            text += ',';
        first = false;
        text += column.name + "=" + (column.numeric ? column.value : QuoteSQLValue(column.value));
    }
    // Without the key column there is no WHERE to write: refuse rather than
    // update every row.
    if (!key)
        return {};
    // The value is quoted whatever the key's kind; SQLite converts '7' to a number when comparing
    // it with a column of integer affinity.
    text += " WHERE " + key->name + "=" + QuoteSQLValue(keyValue);
    return text;
}

// Both arrays must hold at least count entries, paired by index. On false the text may already
// have some conditions appended and must be thrown away.
bool CDBQuery::AppendConditions(std::string& text, int count, const CDBField* const* keyFields,
                                const std::string_view* values)
{
    for (int i = 0; i < count; ++i) {
        if (!keyFields[i])
            return false;
        if (i > 0)
            text += " AND ";
        text += keyFields[i]->GetName() + " = " + ConditionValue(*keyFields[i], values[i]);
    }
    return true;
}

std::string CDBQuery::BuildSelect(const CDBTable* record, const CDBField* const* keyFields,
                                  const std::string_view* values, int count)
{
    return BuildWithHead("SELECT * FROM ", record, keyFields, values, count);
}

std::string CDBQuery::BuildCount(const CDBTable* record, const CDBField* const* keyFields,
                                 const std::string_view* values, int count)
{
    return BuildWithHead("SELECT COUNT (*) FROM ", record, keyFields, values, count);
}

std::string CDBQuery::BuildDelete(const CDBTable* record, const CDBField* const* keyFields,
                                  const std::string_view* values, int count)
{
    return BuildWithHead("DELETE FROM ", record, keyFields, values, count);
}

bool CDBQuery::Insert(const CDBTable& record)
{
    // With no key field, no column is set apart and every field except blobs is inserted.
    if (!LoadRecord(&record, nullptr))
        return false;
    return Execute(BuildInsert());
}

// keyValue selects the rows; the value that record holds in its key field plays no part.
bool CDBQuery::Update(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    if (!keyField || !LoadRecord(&record, keyField))
        return false;
    const std::string text = BuildUpdate(keyValue);
    // The text is empty when no column of the record carries the key field's name.
    return !text.empty() && Execute(text);
}

// A count of 0 or less deletes every row, unlike SelectWhere, which refuses it. Null arrays with a
// positive count, or a null key field, delete nothing and answer false.
bool CDBQuery::DeleteWhere(const CDBTable& record, const CDBField* const* keyFields,
                           const std::string_view* values, int count)
{
    const std::string text = BuildDelete(&record, keyFields, values, count);
    return !text.empty() && Execute(text);
}

// A null key field is refused while the condition is built, so it never turns into deleting the
// whole table.
bool CDBQuery::Delete(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    const CDBField* fields[] = {keyField};
    const std::string_view values[] = {keyValue};
    return DeleteWhere(record, fields, values, 1);
}

bool CDBQuery::Delete2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                       std::string_view value1, std::string_view value2)
{
    const CDBField* fields[] = {keyField1, keyField2};
    const std::string_view values[] = {value1, value2};
    return DeleteWhere(record, fields, values, 2);
}

bool CDBQuery::DeleteAll(const CDBTable& record)
{
    return DeleteWhere(record, nullptr, nullptr, 0);
}

// Answers -1 both for keys that cannot be used and for a failed query, so callers must not take
// every non-zero result for "exists".
int CDBQuery::CountWhere(const CDBTable& record, const CDBField* const* keyFields,
                         const std::string_view* values, int count)
{
    const std::string text = BuildCount(&record, keyFields, values, count);
    if (text.empty())
        return -1;
    return QueryInt(text);
}

int CDBQuery::Count(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    const CDBField* fields[] = {keyField};
    const std::string_view values[] = {keyValue};
    return CountWhere(record, fields, values, 1);
}

int CDBQuery::Count3(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                     const CDBField* keyField3, std::string_view value1, std::string_view value2,
                     std::string_view value3)
{
    const CDBField* fields[] = {keyField1, keyField2, keyField3};
    const std::string_view values[] = {value1, value2, value3};
    return CountWhere(record, fields, values, 3);
}

int CDBQuery::Count4(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                     const CDBField* keyField3, const CDBField* keyField4, std::string_view value1,
                     std::string_view value2, std::string_view value3, std::string_view value4)
{
    const CDBField* fields[] = {keyField1, keyField2, keyField3, keyField4};
    const std::string_view values[] = {value1, value2, value3, value4};
    return CountWhere(record, fields, values, 4);
}

int CDBQuery::CountAll(const CDBTable& record)
{
    return CountWhere(record, nullptr, nullptr, 0);
}

// Only opens the cursor; the rows are fetched by ReadRow or ReadRecord afterwards.
bool CDBQuery::SelectWhere(const CDBTable& record, const CDBField* const* keyFields,
                           const std::string_view* values, int count)
{
    // A count of 0 is no way to ask for every row: that is SelectAll.
    if (count <= 0)
        return false;
    return OpenCursor(BuildSelect(&record, keyFields, values, count));
}

bool CDBQuery::Select(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    const CDBField* fields[] = {keyField};
    const std::string_view values[] = {keyValue};
    return SelectWhere(record, fields, values, 1);
}

bool CDBQuery::Select2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                       std::string_view value1, std::string_view value2)
{
    const CDBField* fields[] = {keyField1, keyField2};
    const std::string_view values[] = {value1, value2};
    return SelectWhere(record, fields, values, 2);
}

bool CDBQuery::Select3(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, std::string_view value1, std::string_view value2,
                       std::string_view value3)
{
    const CDBField* fields[] = {keyField1, keyField2, keyField3};
    const std::string_view values[] = {value1, value2, value3};
    return SelectWhere(record, fields, values, 3);
}

bool CDBQuery::SelectAll(const CDBTable& record)
{
    // Goes to OpenCursor directly because SelectWhere refuses a count of 0.
    return OpenCursor(BuildSelect(&record, nullptr, nullptr, 0));
}

// Reads at most one row into record, even when several match. It uses the shared cursor, so
// calling it while stepping through another select on this object ends that select.
bool CDBQuery::SelectOneWhere(CDBTable& record, const CDBField* const* keyFields,
                              const std::string_view* values, int count)
{
    if (!SelectWhere(record, keyFields, values, count))
        return false;
    // Finding no row also gives true, with record unchanged, since ReadRow counts the end of the
    // data as success.
    const bool ok = ReadRecord(record, nullptr);
    // ReadRecord has released its own lock by now, so it is taken anew for the cursor. m_cursor
    // cannot be null here, because SelectWhere succeeded.
    const auto lock = m_db.Lock();
    m_db.StepAndReset(*m_cursor);
    return ok;
}

bool CDBQuery::SelectOne(CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    const CDBField* fields[] = {keyField};
    const std::string_view values[] = {keyValue};
    return SelectOneWhere(record, fields, values, 1);
}

bool CDBQuery::SelectOne2(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                          std::string_view value1, std::string_view value2)
{
    const CDBField* fields[] = {keyField1, keyField2};
    const std::string_view values[] = {value1, value2};
    return SelectOneWhere(record, fields, values, 2);
}

bool CDBQuery::SelectOne3(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                          const CDBField* keyField3, std::string_view value1, std::string_view value2,
                          std::string_view value3)
{
    const CDBField* fields[] = {keyField1, keyField2, keyField3};
    const std::string_view values[] = {value1, value2, value3};
    return SelectOneWhere(record, fields, values, 3);
}

bool CDBQuery::SetBlob(const void* data, int length, const CDBTable& record, const CDBField* blobField,
                       const CDBField* keyField, std::string_view keyValue)
{
    // Null data is refused even with length 0; an empty blob needs a valid pointer.
    if (!data || !blobField || !keyField || length < 0)
        return false;
    // The data goes in through the ? parameter, so its bytes need neither quoting nor a limit at
    // the first zero byte. The key value is still written as a literal.
    const std::string text = "UPDATE " + record.GetTableName() + " SET " + blobField->GetName() +
                             " = ? WHERE " + keyField->GetName() + " = " + QuoteSQLValue(keyValue);
    const auto lock = m_db.Lock();
    auto statement = Prepare(text);
    if (!statement)
        return false;
    const bool bound = m_db.BindBlob(*statement, 0, length, data);
    // Not run when binding failed, since the unbound parameter would count as NULL and overwrite
    // the stored blob.
    const bool done = bound && m_db.Step(*statement);
    CloseStatement(statement);
    return bound && done;
}

// Hands out a malloc'd copy that the caller must release with free. Only the first matching row is
// looked at.
bool CDBQuery::GetBlob(const CDBTable& record, const CDBField* blobField, const CDBField* keyField,
                       std::string_view keyValue, void** data, int* length)
{
    // The outputs are cleared before anything can fail, so on every false answer those that were
    // given read null and 0.
    if (length)
        *length = 0;
    if (!data)
        return false;
    *data = nullptr;
    if (!blobField || !keyField || !length)
        return false;
    const std::string text = "SELECT " + blobField->GetName() + " FROM " + record.GetTableName() +
                             " WHERE " + keyField->GetName() + " = " + QuoteSQLValue(keyValue);
    const auto lock = m_db.Lock();
    auto statement = Prepare(text);
    if (!statement)
        return false;
    bool found = false;
    if (m_db.NextRow(*statement) && m_db.ColumnType(*statement, 0) == SqliteBlobType) {
        // The column's bytes belong to the statement and are gone once it is finalized, hence the
        // copy before CloseStatement.
        const int bytes = m_db.ColumnBytes(*statement, 0);
        // malloc(0) may answer null; one byte keeps "found, empty" apart.
        void* copy = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
        if (copy) {
            if (bytes > 0)
                std::memcpy(copy, m_db.ColumnBlob(*statement, 0), static_cast<size_t>(bytes));
            *data = copy;
            *length = bytes;
            // Set only once the copy exists: a failed allocation answers false, like a missing
            // row, with the outputs still cleared.
            found = true;
        }
    }
    CloseStatement(statement);
    return found;
}
