#pragma once

#include "core/threads/RankedMutex.h"

#include <memory>
#include <mutex>
#include <string>

class CDBField;
class CDBQuery;
class CDBTable;
class CLiveCmd;
class CLiveDB;
class CLiveDB_Base;

// The small functions that windows, managers and workers call to have one
// piece of database work done, in one of three forms:
// - queued: posted at the tail, no wait; true when it was posted;
// - immediate: posted at the head, then a barrier; true once the command has
//   run (whatever it achieved: callers read the outcome from the record or
//   variable they passed, e.g. a select that found nothing leaves the
//   record's key column as it was);
// - in place: executed on the calling thread, for code that already runs on
//   the dispatcher thread (inside another command's Execute), where waiting
//   for the dispatcher would wait for itself.
// Every form answers false when the dispatcher is not running; the immediate
// form also on the dispatcher thread itself, which it refuses (logged as an
// error) rather than wait for itself. Commands of the immediate form live on
// the caller's stack: nothing is allocated.

// Queued: false for a null command or a refused post. The dispatcher owns a
// posted command; a refused one is freed.
[[nodiscard]] bool DB_PostCommand(std::unique_ptr<CLiveCmd> command);
// The same for a raw pointer: an auto-delete command is handed over (and
// freed when refused); one with the flag clear stays with its creator.
bool DB_PostCommand(CLiveCmd* command);

// Immediate: the number of rows of the table whose key columns equal the
// values; -1 when the query failed or a key column is null, 0 when the
// command could not be posted.
int DB_CountDBMatches(const CDBTable* table, const CDBField* keyField, const std::string& keyValue);

// Immediate: one row from the record on the main database.
int DB_AddRecord(const CDBTable* record);
// Immediate: the thumbnail rows of one file; 0 for an empty FileGUID.
int DB_DeleteThumbnailRows(const std::string& fileGuid);

// One nesting level of a transaction on the main database (the one a
// command was handed) for the life of the object: what a multi-row command
// wraps its Execute in, so that every way out (returns and exceptions alike)
// closes the level it opened.
// Off the database thread it also holds the connection's lock for its life:
// the dispatcher shares the nesting counter, and a level left open on
// another thread across the dispatcher's batch would swallow the batch's
// commit, so a barrier would let its waiter go before the batch is in the
// file. Inside such a level nothing may wait for the database dispatcher or
// touch the other database files (their locks rank with this one).
class MainNestedTransaction {
public:
    explicit MainNestedTransaction(CLiveDB& database);
    ~MainNestedTransaction();
    MainNestedTransaction(const MainNestedTransaction&) = delete;
    MainNestedTransaction& operator=(const MainNestedTransaction&) = delete;

private:
    CLiveDB& m_database;
    std::unique_lock<RankedRecursiveMutex> m_connectionLock;
};

// Immediate: the rows whose key column equals the value are deleted; a null
// key column deletes nothing.
int DB_DeleteRecordsIn(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                       const std::string& keyValue);
// The same on the main database.
int DB_DeleteRecords(const CDBTable* record, const CDBField* keyField, const std::string& keyValue);
// In place, on the main database the calling command was handed: the same
// delete; answers whether it ran (0 for a null key column).
int DB_DeleteRecordsNow(CLiveDB& database, const CDBTable* record, const CDBField* keyField,
                        const std::string& keyValue);
