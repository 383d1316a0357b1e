#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDBField15;
class CDBTable15;
class XBaseConnection;
class XBaseCursor;

// One statement over the old database's connection: builds the SQL texts of
// the conversion, runs them and reads rows into old records. Values are
// read whole (texts and binary values of any length). Failures leave the
// reason in the error text and on the debugger output.
class CDBQuery15 {
public:
    explicit CDBQuery15(XBaseConnection* connection);
    ~CDBQuery15();
    CDBQuery15(const CDBQuery15&) = delete;
    CDBQuery15& operator=(const CDBQuery15&) = delete;

    // Runs a statement without rows (USE).
    [[nodiscard]] bool Execute(const std::string& sql);
    // Runs a SELECT and keeps its rows open for ReadRecord.
    [[nodiscard]] bool OpenCursor(const std::string& sql);

    // "SELECT * FROM <table>" with " WHERE " and AppendConditions when count
    // is above 0; empty without a record, or without the arrays for a count.
    static void BuildSelect(std::string& sql, const CDBTable15* record, int count, const CDBField15* const* fields,
                            const std::string* const* values);
    // " AND "-joined "<column> = <value>", stopping at the first null; the
    // values of integer columns unquoted, all others quoted.
    static void AppendConditions(int count, const CDBField15* const* fields, const std::string* const* values,
                                 std::string& sql);

    // All rows without a key field, else the rows whose key column holds the value.
    [[nodiscard]] bool Select(const CDBTable15& record, const CDBField15* keyField, const std::string& keyValue);
    [[nodiscard]] bool SelectAll(const CDBTable15& record);
    // Reads the next row into the record: its columns are found by name
    // (ignoring case) among the statement's, and a missing one fails the
    // read. At the end of the rows, endOfData is set and the cursor closed.
    // False when a row cannot be read whole.
    [[nodiscard]] bool ReadRecord(CDBTable15& record, bool& endOfData);
    // Select and ReadRecord: true also when no row matched (the record is
    // then unchanged).
    [[nodiscard]] bool SelectOne(CDBTable15& record, const CDBField15* keyField, const std::string& keyValue);
    // The binary value of the row whose key column holds the value: data
    // gets its bytes and hasValue whether it has one. False when no row
    // holds the key or the value cannot be read whole.
    [[nodiscard]] bool GetBlob(const CDBTable15& record, const CDBField15& blobField, const CDBField15& keyField,
                               const std::string& keyValue, std::string& data, bool& hasValue);

    const std::string& GetErrorText() const { return m_errorText; }

private:
    void LogError();

    // The cursor's column of each field of the record being read, found on
    // the first row.
    bool MapColumns(const CDBTable15& record);

    XBaseConnection* m_connection;
    std::unique_ptr<XBaseCursor> m_cursor;
    std::vector<int> m_columns;
    std::string m_errorText;
};
