#pragma once

#include "database/sqlite/SQLiteWrapper.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDBField;
class CDBTable;

// The value as an SQL string literal: enclosed in single quotes, each quote
// doubled. The text ends at an embedded zero byte, as SQLite reads SQL only
// up to there.
std::string QuoteSQLValue(std::string_view value);

// A short-lived SQL builder and cursor on one connection: turns a table
// record into INSERT, UPDATE, SELECT, COUNT and DELETE texts, runs them and
// reads rows back into records. The statements it builds itself carry every
// value as a bound parameter (so no value becomes SQL) and are kept prepared
// by the connection, so a row costs a bind and a step, not a parse.
// Operations that take a key field refuse a null one instead of acting on
// the whole table; DeleteAll, CountAll and SelectAll are the explicit forms.
class CDBQuery {
public:
    explicit CDBQuery(SQLiteWrapper& connection);
    ~CDBQuery();
    CDBQuery(const CDBQuery&) = delete;
    CDBQuery& operator=(const CDBQuery&) = delete;

    // Null when the text does not prepare (SQLite's error text is dropped).
    std::unique_ptr<SQLiteStatement> Prepare(const std::string& sql);
    // True only when the statement ran to its end (a row counts as failure).
    bool Execute(const std::string& sql);
    // Keeps the prepared text as the cursor; an empty text keeps the old one.
    bool OpenCursor(const std::string& sql);
    // First column of the first row; 0 without a row, -1 when the text does
    // not prepare or the step fails.
    int QueryInt(const std::string& sql);
    // Reads the cursor's next row across the records in order (the columns
    // of a join of their tables). At the end of the rows: true with
    // *endOfData set. A failed step: false with *endOfData set.
    bool ReadRow(CDBTable* const* records, int count, bool* endOfData);
    bool ReadRecord(CDBTable& record, bool* endOfData);
    // A cursor on a fixed text that the record builders cannot write (a
    // join, a recursive query), kept prepared by the connection, with the
    // texts bound to its '?' in order: no value ever becomes SQL.
    bool OpenCursorWith(const std::string& sql, std::initializer_list<std::string_view> texts);
    // Steps the cursor opened with OpenCursorWith: true with a row, whose
    // columns the Cursor readers then give; false at the end of the rows,
    // or when the step failed (*failed set).
    bool NextRow(bool* failed);
    // A column of the row NextRow, ReadRow or ReadRecord just read: an
    // integer (0 for NULL), a text, a 64-bit number stored as text.
    int CursorInt(int column);
    std::string CursorText(int column);
    std::int64_t CursorInt64(int column);
    void CloseStatement(std::unique_ptr<SQLiteStatement>& statement);

    // The query keeps the statement for its next row of the same table and
    // columns: a command inserting many rows runs one query for them.
    bool Insert(const CDBTable& record);
    bool Update(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool Delete(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool Delete2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                 std::string_view value1, std::string_view value2);
    // Empties the table.
    bool DeleteAll(const CDBTable& record);
    int Count(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    int Count3(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
               const CDBField* keyField3, std::string_view value1, std::string_view value2,
               std::string_view value3);
    int Count4(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
               const CDBField* keyField3, const CDBField* keyField4, std::string_view value1,
               std::string_view value2, std::string_view value3, std::string_view value4);
    int CountAll(const CDBTable& record);
    bool Select(const CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool Select2(const CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                 std::string_view value1, std::string_view value2);
    bool SelectWhere(const CDBTable& record, const CDBField* const* keyFields,
                     const std::string_view* values, int count);
    bool SelectAll(const CDBTable& record);
    // Reads the first matching row into the record and rewinds the cursor.
    // True whenever the select prepared and did not fail: with no match the
    // record is left as it was, so callers compare a key column afterwards.
    bool SelectOne(CDBTable& record, const CDBField* keyField, std::string_view keyValue);
    bool SelectOne2(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                    std::string_view value1, std::string_view value2);
    bool SelectOne3(CDBTable& record, const CDBField* keyField1, const CDBField* keyField2,
                    const CDBField* keyField3, std::string_view value1, std::string_view value2,
                    std::string_view value3);

    // Writes a blob column of the row with the key; the data is bound without
    // a copy. A length of 0 stores an empty blob.
    bool SetBlob(const void* data, int length, const CDBTable& record, const CDBField* blobField,
                 const CDBField* keyField, std::string_view keyValue);
    // Reads a blob column into a new malloc block that the caller frees;
    // false (null, 0) for no row or a column that is no blob.
    bool GetBlob(const CDBTable& record, const CDBField* blobField, const CDBField* keyField,
                 std::string_view keyValue, void** data, int* length);

private:
    struct Column {
        std::string_view name;
        // Text and Number: a view of the field's text, or of formatted.
        std::string_view value;
        std::string formatted;
        int integer = 0;
        bool key = false;
        bool numeric = false;
        bool blob = false;
        bool isInteger = false;
    };

    // One value of a statement, bound to its '?'.
    struct Param {
        enum class Kind : std::uint8_t { Text, Number, Integer };
        Kind kind = Kind::Text;
        // Text and Number: the value as given; it must outlive the statement's
        // last step unless the texts are bound as copies.
        std::string_view text;
        int integer = 0;
    };

    // A statement text with a '?' for each value, and the values in order.
    struct Statement {
        std::string text;
        std::vector<Param> params;

        void Add(Param param);
    };

    // Steps a prepared statement (the connection locked by the caller) and
    // closes it, answering as Execute and QueryInt do; a null one is the
    // failure of a statement that did not prepare.
    bool RunToEnd(std::unique_ptr<SQLiteStatement>& statement);
    int ReadFirstInt(std::unique_ptr<SQLiteStatement>& statement);

    // Loads the record's column names and texts (and the key column's name)
    // without copying them: they are valid while the record stays unchanged
    // (Insert and Update hold its lock until their statement has run).
    bool LoadRecord(const CDBTable* record, const CDBField* keyField);
    // LoadRecord with the key column's name (null: none) read already.
    bool LoadColumns(const CDBTable* record, const std::string* keyName);
    // The parameter of a loaded column's value.
    static Param ValueParam(const Column& column);
    bool InsertStatement(Statement& statement) const;
    // Whether an insert text is the one InsertStatement writes for the
    // loaded record: its table and its columns in order.
    bool InsertTextFits(std::string_view text) const;
    bool UpdateStatement(std::string_view keyValue, Statement& statement) const;
    static bool WhereStatement(std::string_view head, const CDBTable* record, const CDBField* const* keyFields,
                               const std::string_view* values, int count, Statement& statement);
    static bool AppendConditions(Statement& statement, int count, const CDBField* const* keyFields,
                                 const std::string_view* values);

    // A cached statement of the text with the values bound; null when it
    // does not prepare or a value cannot be bound.
    std::unique_ptr<SQLiteStatement> PrepareBound(const Statement& statement, bool copyTexts);
    // Appends the parameter's value to m_values; false for a number that is
    // no plain number.
    bool AddValue(const Param& param);
    bool ExecuteBound(const Statement& statement);
    int QueryIntBound(const Statement& statement);
    bool OpenCursorBound(const Statement& statement);

    bool SelectOneWhere(CDBTable& record, const CDBField* const* keyFields,
                        const std::string_view* values, int count);
    int CountWhere(const CDBTable& record, const CDBField* const* keyFields,
                   const std::string_view* values, int count);
    bool DeleteWhere(const CDBTable& record, const CDBField* const* keyFields,
                     const std::string_view* values, int count);

    SQLiteWrapper& m_db;
    std::unique_ptr<SQLiteStatement> m_cursor;
    // Insert's statement, kept for the next row, and its text.
    std::unique_ptr<SQLiteStatement> m_insert;
    std::string m_insertText;
    std::string_view m_tableName;
    std::vector<Column> m_columns;
    // The values of the statement being bound, bound at once.
    std::vector<SQLiteWrapper::BindValue> m_values;
};
