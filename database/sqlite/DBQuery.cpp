/*
 * Turns records and key fields into SQL with '?' markers, binds the values and runs the statements
 * on an SQLite connection. Insert and Update load a record into m_columns first; deletes, counts
 * and selects get their text from WhereStatement. A select leaves its statement in m_cursor, which
 * ReadRow and NextRow then step and the next select replaces. The connection's lock is taken
 * before a record's. Texts are mostly bound as views, so their owners must last until the step;
 * cursors bind copies instead.
 */
#include "database/sqlite/DBQuery.h"

#include "core/live/LockPolicy.h"
#include "database/tables/DBField.h"
#include "database/tables/DBTable.h"
#include "database/sqlite/SQLiteWrapper.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

constexpr int SqliteBlobType = 4;

std::string FormatDouble(double value)
{
    // to_chars ignores the C locale, which the GUI may have set to a decimal
    // comma; "%f" would then break the SQL text.
    char buffer[400];
    // The largest finite double has 309 digits before the point, so with sign, point and six
    // decimals it takes 317 characters and fits. 1.5 becomes "1.500000"; an infinity becomes
    // "inf", which AddValue refuses later.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(buffer, result.ptr);
}

// A plain decimal number (optionally signed, with fraction and exponent when
// allowed) that can stand unquoted in SQL.
bool IsPlainNumber(std::string_view text, bool allowFraction)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    // Counts the digits on both sides of the point, so with fractions allowed "5." and ".5" pass,
    // while "", "-" and "." do not.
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
        if (exponentDigits == 0)
            return false;
    }
    // The whole text must be used up: "12 km" stops after two characters and is no number.
    return i == text.size();
}

// Runs one of the query's array forms with the key pairs of a fixed-arity
// form; the count is the arrays' size, so it cannot drift from them.
template <typename Result, typename Record, std::size_t N>
Result WithKeys(CDBQuery& query,
                Result (CDBQuery::*where)(Record&, const CDBField* const*, const std::string_view*, int),
                Record& record, const CDBField* const (&keyFields)[N], const std::string_view (&values)[N])
{
    // Both arrays deduce the same N, so passing two fields with one value does not compile. Record
    // is const or not as the member called demands, which lets SelectOneWhere write into its
    // record.
    return (query.*where)(record, keyFields, values, static_cast<int>(N));
}

} // namespace

// Gives the value as an SQL literal with each inner quote doubled: it's becomes 'it''s', and an
// empty value becomes ''.
std::string QuoteSQLValue(std::string_view value)
{
    // SQLite stops reading SQL text at the first zero byte, so one inside the literal would cut
    // off the closing quote.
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

std::unique_ptr<SQLiteStatement> CDBQuery::Prepare(const std::string& sql)
{
    return m_db.Prepare(sql).statement;
}

bool CDBQuery::Execute(const std::string& sql)
{
    const auto lock = m_db.Lock();
    auto statement = Prepare(sql);
    return RunToEnd(statement);
}

bool CDBQuery::OpenCursor(const std::string& sql)
{
    if (sql.empty())
        return false;
    // The old cursor goes before the new text is prepared, so a text that fails leaves no cursor,
    // while the empty text refused above leaves the old one open.
    m_cursor.reset();
    m_cursor = Prepare(sql);
    return m_cursor != nullptr;
}

int CDBQuery::QueryInt(const std::string& sql)
{
    const auto lock = m_db.Lock();
    auto statement = Prepare(sql);
    return ReadFirstInt(statement);
}

// Takes one step, then closes the statement and empties the caller's pointer whether the step
// worked or not. A null statement, from a failed prepare or bind, answers false.
bool CDBQuery::RunToEnd(std::unique_ptr<SQLiteStatement>& statement)
{
    if (!statement)
        return false;
    const bool done = m_db.Step(*statement);
    CloseStatement(statement);
    return done;
}

// Three outcomes share one int: the first column of the first row, 0 when there is no row, and -1
// when the statement is null or the step failed. This suits counts, which are never negative.
int CDBQuery::ReadFirstInt(std::unique_ptr<SQLiteStatement>& statement)
{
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

// Steps the cursor once and spreads the row over the records by position. At the end of the data
// it answers true with the end flag set and leaves the records as they were, so a loop must test
// the flag before using them. A failed step sets the flag too but answers false; a missing cursor
// answers false with the flag clear.
bool CDBQuery::ReadRow(CDBTable* const* records, int count, bool* endOfData)
{
    bool ignored = false;
    bool& end = endOfData ? *endOfData : ignored;
    end = false;
    if (!records || !m_cursor)
        return false;
    const auto lock = m_db.Lock();
    switch (m_db.StepRow(*m_cursor)) {
    case SQLiteWrapper::StepResult::Row:
        break;
    case SQLiteWrapper::StepResult::Done:
        end = true;
        return true;
    case SQLiteWrapper::StepResult::Failed:
        end = true;
        return false;
    }
    // Runs on across the records: after a first record of three fields, the second starts at
    // column 3. A null record is skipped and takes up no columns.
    int column = 0;
    for (int r = 0; r < count; ++r) {
        CDBTable* record = records[r];
        if (!record)
            continue;
        // Each record's lock once for its part of the row; never two at once.
        const ScopedObjectLock recordLock(record);
        const int fieldCount = record->GetFieldCount();
        for (int i = 0; i < fieldCount; ++i, ++column) {
            CDBField* field = record->GetFieldLocked(i);
            if (!field)
                return false;
            switch (field->GetKind()) {
            case FieldKind_Text:
            case FieldKind_Text2:
                static_cast<CTextField*>(field)->SetValue(m_db.ColumnTextView(*m_cursor, column));
                break;
            case FieldKind_Integer:
            case FieldKind_Logical:
                static_cast<CIntField*>(field)->SetValue(m_db.ColumnInt(*m_cursor, column));
                break;
            case FieldKind_Double:
                static_cast<CDoubleField*>(field)->SetValue(m_db.ColumnDouble(*m_cursor, column));
                break;
            case FieldKind_Int64: {
                // Read as text so that values beyond 32 bits survive. value stays 0 when the text
                // is empty, not a number or out of range.
                const std::string_view digits = m_db.ColumnTextView(*m_cursor, column);
                int64_t value = 0;
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
                static_cast<CInt64Field*>(field)->SetValue(value);
                break;
            }
            // Other kinds, blobs among them, keep their value, but the loop still counts their
            // column, so later fields stay in line with the row.
            default:
                break;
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

void CDBQuery::CloseStatement(std::unique_ptr<SQLiteStatement>& statement)
{
    if (statement)
        m_db.Finalize(*statement);
    statement.reset();
}

bool CDBQuery::LoadRecord(const CDBTable* record, const CDBField* keyField)
{
    if (!keyField)
        return LoadColumns(record, nullptr);
    const std::string keyName = keyField->GetName();
    return LoadColumns(record, &keyName);
}

// Fills m_columns and m_tableName, which the statement builders read. The table name and the text
// values are views into the record, so the result is good only while the caller keeps the record
// locked. A false answer can leave m_columns partly filled, so no statement may be built after it.
bool CDBQuery::LoadColumns(const CDBTable* record, const std::string* keyName)
{
    m_columns.clear();
    m_tableName = {};
    if (!record)
        return false;
    // The record's lock is held once for the whole row (the operations hold
    // it already and keep it until their statement has run).
    const ScopedObjectLock recordLock(record);
    m_tableName = record->GetTableNameLocked();
    const int count = record->GetFieldCount();
    m_columns.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        const CDBField* field = record->GetFieldLocked(i);
        if (!field)
            return false;
        Column& column = m_columns.emplace_back();
        // A field's kind names its value class (only those classes set it).
        const int kind = field->GetKind();
        if (kind == FieldKind_Blob) {
            // The column stays in the list without name or value; the builders skip it by this
            // flag, and SetBlob writes the content separately.
            column.blob = true;
            continue;
        }
        column.name = field->GetNameLocked();
        // The key column keeps just its name: UpdateStatement compares it with the caller's key
        // value and does not assign it.
        if (keyName && column.name == *keyName) {
            column.key = true;
            continue;
        }
        switch (kind) {
        case FieldKind_Text:
        case FieldKind_Text2:
            column.value = static_cast<const CTextField*>(field)->GetValueLocked();
            break;
        case FieldKind_Integer:
            column.integer = static_cast<const CIntField*>(field)->GetValue();
            column.isInteger = true;
            column.numeric = true;
            break;
        case FieldKind_Logical:
            column.value = static_cast<const CIntField*>(field)->GetValue() ? "TRUE" : "FALSE";
            break;
        case FieldKind_Double:
            column.formatted = FormatDouble(static_cast<const CDoubleField*>(field)->GetValue());
            column.numeric = true;
            break;
        case FieldKind_Int64:
            // Not marked numeric, so ValueParam sends the digits as text; ReadRow parses them back
            // from text as well.
            column.formatted = std::to_string(static_cast<const CInt64Field*>(field)->GetValue());
            break;
        default:
            // A kind with no rule here fails the whole record, so no row is written with a column
            // left out.
            return false;
        }
    }
    // The views of formatted values are taken once the vector no longer moves.
    for (Column& column : m_columns) {
        if (!column.formatted.empty())
            column.value = column.formatted;
    }
    return true;
}

void CDBQuery::Statement::Add(Param param)
{
    // Marker and value are added together, which keeps the '?' number n, counted from 0, matched
    // to params[n].
    text += '?';
    params.push_back(param);
}

CDBQuery::Param CDBQuery::ValueParam(const Column& column)
{
    Param param;
    if (column.isInteger) {
        param.kind = Param::Kind::Integer;
        param.integer = column.integer;
    } else {
        param.kind = column.numeric ? Param::Kind::Number : Param::Kind::Text;
        param.text = column.value;
    }
    return param;
}

bool CDBQuery::InsertStatement(Statement& statement) const
{
    // Runs for every row of a bulk insert: the text is allocated once and
    // the value markers are written in one piece.
    size_t values = 0;
    size_t length = 32 + m_tableName.size();
    for (const Column& column : m_columns) {
        if (!column.blob) {
            ++values;
            length += column.name.size() + 3;
        }
    }
    std::string& text = statement.text;
    text.reserve(length);
    text += "INSERT INTO ";
    text += m_tableName;
    text += " (";
    bool first = true;
    for (const Column& column : m_columns) {
        if (column.blob)
            continue;
        if (!first)
            text += ',';
        first = false;
        text += column.name;
    }
    text += ") VALUES (";
    // "?,?,...,?": the marker of value i stands at offset markers + 2 i.
    const size_t markers = text.size();
    // Three values give 2 * 3 - 1 = 5 commas, of which those at offsets 0, 2 and 4 are overwritten
    // to make "?,?,?". The test for 0 values keeps the unsigned count from wrapping round.
    text.append(2 * values - (values > 0 ? 1 : 0), ',');
    statement.params.reserve(values);
    for (const Column& column : m_columns) {
        if (column.blob)
            continue;
        text[markers + 2 * statement.params.size()] = '?';
        statement.params.push_back(ValueParam(column));
    }
    text += ')';
    return true;
}

// Builds a text like "UPDATE t SET a=?,b=? WHERE id=?": the SET values come first in column order
// and the key value last, and the params follow the same order. keyValue is kept as a view and
// must live until the step.
bool CDBQuery::UpdateStatement(std::string_view keyValue, Statement& statement) const
{
    statement.params.reserve(m_columns.size());
    std::string& text = statement.text;
    text += "UPDATE ";
    text += m_tableName;
    text += " SET ";
    const Column* key = nullptr;
    bool first = true;
    for (const Column& column : m_columns) {
        if (column.blob)
            continue;
        if (column.key) {
            key = &column;
            continue;
        }
        if (!first)
            text += ',';
        first = false;
        text += column.name;
        text += '=';
        statement.Add(ValueParam(column));
    }
    // Without the key column there is no WHERE to write: refuse rather than
    // update every row.
    if (!key)
        return false;
    text += " WHERE ";
    text += key->name;
    text += '=';
    statement.Add(Param{Param::Kind::Text, keyValue});
    return true;
}

bool CDBQuery::AppendConditions(Statement& statement, int count, const CDBField* const* keyFields,
                                const std::string_view* values)
{
    for (int i = 0; i < count; ++i) {
        const CDBField* const field = keyFields[i];
        if (!field)
            return false;
        if (i > 0)
            statement.text += " AND ";
        statement.text += field->GetName();
        statement.text += " = ";
        // Integer and double keys are numbers, but only when the text really
        // is one; anything else stays a text value.
        const int kind = field->GetKind();
        const bool number = (kind == FieldKind_Integer && IsPlainNumber(values[i], false)) ||
                            (kind == FieldKind_Double && IsPlainNumber(values[i], true));
        // Both kinds are bound as text in the end. A Number has passed IsPlainNumber here, so
        // AddValue cannot refuse it; "12x" for an integer key goes in as Text instead of failing
        // the query.
        statement.Add(Param{number ? Param::Kind::Number : Param::Kind::Text, values[i]});
    }
    return true;
}

// Joins head, table name and conditions, as in "SELECT * FROM t WHERE a = ? AND b = ?". A count of
// 0 or less writes no WHERE and so means the whole table; DeleteAll, CountAll and SelectAll rely
// on that.
bool CDBQuery::WhereStatement(std::string_view head, const CDBTable* record, const CDBField* const* keyFields,
                              const std::string_view* values, int count, Statement& statement)
{
    if (!record)
        return false;
    statement.text = head;
    statement.text += record->GetTableName();
    if (count <= 0)
        return true;
    if (!keyFields || !values)
        return false;
    statement.text += " WHERE ";
    statement.params.reserve(static_cast<size_t>(count));
    return AppendConditions(statement, count, keyFields, values);
}

// Gets a statement for the text and binds the params to its markers in order. Null when preparing,
// a value or the binding fails. With copyTexts false the texts are bound as views, so the caller
// must step before their owners go.
std::unique_ptr<SQLiteStatement> CDBQuery::PrepareBound(const Statement& statement, bool copyTexts)
{
    std::unique_ptr<SQLiteStatement> prepared = m_db.PrepareCached(statement.text).statement;
    if (!prepared)
        return nullptr;
    m_values.clear();
    for (const Param& param : statement.params) {
        if (!AddValue(param))
            return nullptr;
    }
    return m_db.BindAll(*prepared, m_values, copyTexts) ? std::move(prepared) : nullptr;
}

bool CDBQuery::AddValue(const Param& param)
{
    switch (param.kind) {
    case Param::Kind::Integer:
        m_values.emplace_back(param.integer);
        return true;
    case Param::Kind::Number:
        // A number goes in as its text, which the column's numeric affinity
        // turns into the same value as the written number. One that is no
        // plain number (a double that is not finite) would not have been SQL
        // either.
        if (!IsPlainNumber(param.text, true))
            return false;
        m_values.emplace_back(param.text);
        return true;
    case Param::Kind::Text:
        m_values.emplace_back(param.text);
        return true;
    }
    return false;
}

bool CDBQuery::ExecuteBound(const Statement& statement)
{
    // Update already holds this lock when it calls, so the same thread must be able to take it
    // twice.
    const auto lock = m_db.Lock();
    // No copies are needed: the step is over before this returns, while the caller's texts still
    // exist.
    auto prepared = PrepareBound(statement, false);
    return RunToEnd(prepared);
}

int CDBQuery::QueryIntBound(const Statement& statement)
{
    const auto lock = m_db.Lock();
    auto prepared = PrepareBound(statement, false);
    return ReadFirstInt(prepared);
}

bool CDBQuery::OpenCursorWith(const std::string& sql, std::initializer_list<std::string_view> texts)
{
    Statement statement;
    statement.text = sql;
    // Pushed without Add, because the caller's sql already has the markers; it needs one '?' for
    // each text, in the same order.
    for (const std::string_view text : texts)
        statement.params.push_back(Param{Param::Kind::Text, text, 0});
    const auto lock = m_db.Lock();
    return OpenCursorBound(statement);
}

// False means either the end of the data or a failure, and the flag alone tells them apart.
// Without an open cursor it answers false with the flag clear.
bool CDBQuery::NextRow(bool* failed)
{
    bool ignored = false;
    bool& fault = failed ? *failed : ignored;
    fault = false;
    if (!m_cursor)
        return false;
    switch (m_db.StepRow(*m_cursor)) {
    case SQLiteWrapper::StepResult::Row:
        return true;
    case SQLiteWrapper::StepResult::Done:
        return false;
    case SQLiteWrapper::StepResult::Failed:
        break;
    }
    fault = true;
    return false;
}

int CDBQuery::CursorInt(int column)
{
    // Without a cursor the answer is 0, which looks like a stored 0, so a row must have been
    // stepped to first.
    return m_cursor ? m_db.ColumnInt(*m_cursor, column) : 0;
}

std::string CDBQuery::CursorText(int column)
{
    return m_cursor ? m_db.ColumnText(*m_cursor, column) : std::string();
}

std::int64_t CDBQuery::CursorInt64(int column)
{
    if (!m_cursor)
        return 0;
    // The view points into the cursor's current row, so the connection stays locked until the
    // digits are parsed. Text with no leading number gives 0.
    const auto lock = m_db.Lock();
    const std::string_view digits = m_db.ColumnTextView(*m_cursor, column);
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

bool CDBQuery::OpenCursorBound(const Statement& statement)
{
    // A query has one cursor: opening another drops the rows not yet read, even when the new
    // statement then fails to prepare.
    m_cursor.reset();
    // The cursor is stepped after the caller's values are gone: bind copies.
    m_cursor = PrepareBound(statement, true);
    return m_cursor != nullptr;
}

bool CDBQuery::Insert(const CDBTable& record)
{
    // The connection before the record (the lock order); the record stays
    // locked until the step has written the values bound from it.
    const auto lock = m_db.Lock();
    const ScopedObjectLock recordLock(&record);
    if (!LoadRecord(&record, nullptr))
        return false;
    // The query keeps its insert statement while its records fit it: a
    // command inserting row after row binds and steps, with no lookup of
    // the text. The table's text is built for its first row (and again for
    // a record of that table with other columns).
    if (!m_insert || !InsertTextFits(m_insertText)) {
        std::string& text = m_db.TableInsertText(std::string(m_tableName));
        if (!InsertTextFits(text)) {
            Statement statement;
            // Just the text is used. The params are dropped, and the values are bound below from
            // m_columns in the same order, with blobs left out both times.
            InsertStatement(statement);
            text = std::move(statement.text);
        }
        CloseStatement(m_insert);
        m_insert = m_db.PrepareCached(text).statement;
        if (!m_insert)
            return false;
        m_insertText = text;
    }
    m_values.clear();
    for (const Column& column : m_columns) {
        if (!column.blob && !AddValue(ValueParam(column))) {
            CloseStatement(m_insert);
            return false;
        }
    }
    if (!m_db.BindAll(*m_insert, m_values, false)) {
        // Some values may be bound already; with m_insert closed, the next Insert has to prepare
        // its statement again.
        CloseStatement(m_insert);
        return false;
    }
    return m_db.Step(*m_insert);
}

// Cuts the expected parts off the front of the text one by one, which checks it without building a
// second string. For "INSERT INTO t (A,B) VALUES (?,?)" and a record with column A alone, ",B"
// stands where ") VALUES (" is expected, so the answer is false. The markers need no check, since
// their number follows from the names.
bool CDBQuery::InsertTextFits(std::string_view text) const
{
    const auto take = [&text](std::string_view part) {
        if (!text.starts_with(part))
            return false;
        text.remove_prefix(part.size());
        return true;
    };
    if (!take("INSERT INTO ") || !take(m_tableName) || !take(" ("))
        return false;
    bool first = true;
    for (const Column& column : m_columns) {
        if (column.blob)
            continue;
        if ((!first && !take(",")) || !take(column.name))
            return false;
        first = false;
    }
    return take(") VALUES (");
}

bool CDBQuery::Update(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    if (!keyField)
        return false;
    // The key field may belong to another record: its name is read before
    // this record is locked: the two are never locked together.
    const std::string keyName = keyField->GetName();
    const auto lock = m_db.Lock();
    const ScopedObjectLock recordLock(&record);
    // A key name that no column has is not noticed here; UpdateStatement then finds no key and
    // refuses.
    if (!LoadColumns(&record, &keyName))
        return false;
    Statement statement;
    return UpdateStatement(keyValue, statement) && ExecuteBound(statement);
}

bool CDBQuery::DeleteWhere(const CDBTable& record, const CDBField* const* keyFields,
                           const std::string_view* values, int count)
{
    Statement statement;
    // The statement holds copies of the names and no record lock is kept, so ExecuteBound can take
    // the connection's lock without breaking the lock order.
    return WhereStatement("DELETE FROM ", &record, keyFields, values, count, statement) &&
           ExecuteBound(statement);
}

bool CDBQuery::Delete(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    // The count is fixed at 1, so a null keyField is refused in AppendConditions rather than
    // dropping the WHERE and emptying the table.
    return WithKeys(*this, &CDBQuery::DeleteWhere, record, {keyField}, {keyValue});
}

bool CDBQuery::Delete2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                       std::string_view value1, std::string_view value2)
{
    return WithKeys(*this, &CDBQuery::DeleteWhere, record, {keyField1, keyField2}, {value1, value2});
}

bool CDBQuery::DeleteAll(const CDBTable& record)
{
    return DeleteWhere(record, nullptr, nullptr, 0);
}

// Answers -1 when the statement cannot be built or run, which callers must keep apart from 0, the
// count when nothing matches.
int CDBQuery::CountWhere(const CDBTable& record, const CDBField* const* keyFields,
                         const std::string_view* values, int count)
{
    Statement statement;
    if (!WhereStatement("SELECT COUNT (*) FROM ", &record, keyFields, values, count, statement))
        return -1;
    return QueryIntBound(statement);
}

int CDBQuery::Count(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return WithKeys(*this, &CDBQuery::CountWhere, record, {keyField}, {keyValue});
}

int CDBQuery::Count3(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                     const CDBField* keyField3, std::string_view value1, std::string_view value2,
                     std::string_view value3)
{
    return WithKeys(*this, &CDBQuery::CountWhere, record, {keyField1, keyField2, keyField3},
                    {value1, value2, value3});
}

int CDBQuery::Count4(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                     const CDBField* keyField3, const CDBField* keyField4, std::string_view value1,
                     std::string_view value2, std::string_view value3, std::string_view value4)
{
    return WithKeys(*this, &CDBQuery::CountWhere, record, {keyField1, keyField2, keyField3, keyField4},
                    {value1, value2, value3, value4});
}

int CDBQuery::CountAll(const CDBTable& record)
{
    return CountWhere(record, nullptr, nullptr, 0);
}

// True means that the cursor is open, not that a row exists; the first ReadRow or NextRow tells
// that.
bool CDBQuery::SelectWhere(const CDBTable& record, const CDBField* const* keyFields,
                           const std::string_view* values, int count)
{
    // A count of 0 is no way to ask for every row: that is SelectAll.
    if (count <= 0)
        return false;
    Statement statement;
    // SELECT * gives the columns in table order and ReadRow fills fields by position, so a
    // record's fields must stand in the same order as the table's columns.
    return WhereStatement("SELECT * FROM ", &record, keyFields, values, count, statement) &&
           OpenCursorBound(statement);
}

bool CDBQuery::Select(const CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return WithKeys(*this, &CDBQuery::SelectWhere, record, {keyField}, {keyValue});
}

bool CDBQuery::Select2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                       std::string_view value1, std::string_view value2)
{
    return WithKeys(*this, &CDBQuery::SelectWhere, record, {keyField1, keyField2}, {value1, value2});
}

bool CDBQuery::SelectAll(const CDBTable& record)
{
    Statement statement;
    // The null arrays are accepted because a count of 0 returns before they are looked at.
    return WhereStatement("SELECT * FROM ", &record, nullptr, nullptr, 0, statement) &&
           OpenCursorBound(statement);
}

// Reads the first matching row into the record. With no match it still answers true and leaves the
// record as it was, because ReadRow reports the end of the data as success; false means that the
// select or the read failed.
bool CDBQuery::SelectOneWhere(CDBTable& record, const CDBField* const* keyFields,
                              const std::string_view* values, int count)
{
    if (!SelectWhere(record, keyFields, values, count))
        return false;
    bool endOfData = false;
    const bool ok = ReadRecord(record, &endOfData);
    // Stepping a statement that is done would run it again; the cursor is
    // reset when it is closed anyway.
    if (!endOfData) {
        const auto lock = m_db.Lock();
        m_db.StepAndReset(*m_cursor);
    }
    return ok;
}

bool CDBQuery::SelectOne(CDBTable& record, const CDBField* keyField, std::string_view keyValue)
{
    return WithKeys(*this, &CDBQuery::SelectOneWhere, record, {keyField}, {keyValue});
}

bool CDBQuery::SelectOne2(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                          std::string_view value1, std::string_view value2)
{
    return WithKeys(*this, &CDBQuery::SelectOneWhere, record, {keyField1, keyField2}, {value1, value2});
}

bool CDBQuery::SelectOne3(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                          const CDBField* keyField3, std::string_view value1, std::string_view value2,
                          std::string_view value3)
{
    return WithKeys(*this, &CDBQuery::SelectOneWhere, record, {keyField1, keyField2, keyField3},
                    {value1, value2, value3});
}

// Updates the blob where the key matches and inserts nothing, so the row must exist beforehand. A
// length of 0 is allowed, but data must still be non-null.
bool CDBQuery::SetBlob(const void* data, int length, const CDBTable& record, const CDBField* blobField,
                       const CDBField* keyField, std::string_view keyValue)
{
    if (!data || !blobField || !keyField || length < 0)
        return false;
    const std::string text = "UPDATE " + record.GetTableName() + " SET " + blobField->GetName() +
                             " = ? WHERE " + keyField->GetName() + " = ?";
    const auto lock = m_db.Lock();
    std::unique_ptr<SQLiteStatement> statement = m_db.PrepareCached(text).statement;
    if (!statement)
        return false;
    // Markers are counted from 0 here: 0 is the blob and 1 the key, in the order of the text
    // above.
    const bool bound =
        m_db.BindBlob(*statement, 0, length, data) && m_db.BindText(*statement, 1, keyValue, false);
    const bool done = bound && m_db.Step(*statement);
    CloseStatement(statement);
    return bound && done;
}

// Copies the blob of the first matching row into a malloc block, which the caller must release
// with free. The outs are cleared before the other checks, so a refusal leaves no stale pointer or
// length. False when no row matches, when the value is not stored as a blob (a NULL or a text,
// say) or when memory runs out.
bool CDBQuery::GetBlob(const CDBTable& record, const CDBField* blobField, const CDBField* keyField,
                       std::string_view keyValue, void** data, int* length)
{
    if (length)
        *length = 0;
    if (!data)
        return false;
    *data = nullptr;
    if (!blobField || !keyField || !length)
        return false;
    Statement text;
    text.text = "SELECT " + blobField->GetName() + " FROM " + record.GetTableName() + " WHERE " +
                keyField->GetName() + " = ";
    text.Add(Param{Param::Kind::Text, keyValue});
    const auto lock = m_db.Lock();
    auto statement = PrepareBound(text, false);
    if (!statement)
        return false;
    bool found = false;
    if (m_db.NextRow(*statement) && m_db.ColumnType(*statement, 0) == SqliteBlobType) {
        const int bytes = m_db.ColumnBytes(*statement, 0);
        // malloc(0) may answer null; one byte keeps "found, empty" apart.
        void* copy = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
        if (copy) {
            if (bytes > 0)
                std::memcpy(copy, m_db.ColumnBlob(*statement, 0), static_cast<size_t>(bytes));
            *data = copy;
            *length = bytes;
            found = true;
        }
    }
    // The column's bytes belong to the statement, so the copy has to be made before this.
    CloseStatement(statement);
    return found;
}
