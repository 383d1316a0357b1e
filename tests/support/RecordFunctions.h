#pragma once

#include <string>

class CDBField;
class CDBTable;
class CLiveDB_Base;

// The database's small record functions that only tests use: the program
// does this work in commands of its own, one per unit of work. Each runs its
// command in the immediate form (or, for the transaction levels, queues it)
// and answers as the program's front end does.

// Empties the record's table in the main database.
bool DB_DeleteTable(const CDBTable* table);
// The number of rows whose key columns equal the values; -1 when the query
// failed or a key column is null, 0 when the command could not be posted.
int DB_CountDBMatches3(const CDBTable* table, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, const std::string& keyValue1, const std::string& keyValue2,
                       const std::string& keyValue3);
int DB_CountDBMatches4(const CDBTable* table, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, const CDBField* keyField4, const std::string& keyValue1,
                       const std::string& keyValue2, const std::string& keyValue3,
                       const std::string& keyValue4);
// The number of rows of the table; -1 when the query failed, 0 when the
// command could not be posted.
[[nodiscard]] int DB_CountAllRows(const CDBTable* table);
// One row from the record on the given database.
int DB_AddRecordToDB(CLiveDB_Base* database, const CDBTable* record);
// Queued: one nesting level of a transaction on the main database, opened or
// closed in queue order; with waitFirst the caller first waits for the
// database.
int DB_BeginTransaction(bool waitFirst);
int DB_CommitTransaction(bool waitFirst);
// Every column of the record but the key written to the rows whose key
// column equals the value.
int DB_UpdateRecordIn(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                      const std::string& keyValue);
// Every row of the record's table on the given database.
[[nodiscard]] int DB_DeleteAllRecordsIn(CLiveDB_Base* database, const CDBTable* record);
// The update keyed by the record's first column and its current value; 0
// when the first column is missing or of no key kind.
int DB_UpdateRecordByFirstColumn(const CDBTable* record);
