/*
 * Wraps single database operations as plain functions for tests. Adds, updates and deletes build a
 * command on the stack and run it at once, while counts go through CountNow and return the number
 * itself. Transaction levels are different: they are queued as heap commands, so their result
 * tells only whether the command was posted. Null tables and null key columns are answered by the
 * count functions before any query is made.
 */
#include "tests/support/RecordFunctions.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/DBField.h"
#include "database/tables/DBTable.h"
#include "database/tables/LiveDB.h"

#include <memory>

bool DB_DeleteTable(const CDBTable* table)
{
    CDeleteTableCmd command(table);
    return RunDbCommandNow(command);
}

namespace {

// The immediate form of the program's front end: the caller waits for this
// count alone, and from inside a command (which would wait for its own
// thread) it is refused with 0.
template <class Work>
int CountNow(Work work)
{
    // The thread test comes first because a wait on the database thread's own queue could not end.
    // An empty result from DB_Call also becomes 0, so 0 can mean no rows or no run, while -1 comes
    // from the work itself.
    return OnDatabaseThread() ? 0 : DB_Call(std::move(work)).value_or(0);
}

} // namespace

int DB_CountDBMatches3(const CDBTable* table, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, const std::string& keyValue1, const std::string& keyValue2,
                       const std::string& keyValue3)
{
    if (!table)
        return 0;
    // Capturing by reference works because the caller waits here until the count is done, which
    // keeps the arguments alive.
    return CountNow([&](CLiveDB& database) {
        // Tested inside the work, so a null key column gives -1 only when the work runs; a call
        // from the database thread still gives 0.
        if (!keyField1 || !keyField2 || !keyField3)
            return -1;
        return database.Count3(*table, keyField1, keyField2, keyField3, keyValue1, keyValue2, keyValue3);
    });
}

int DB_CountDBMatches4(const CDBTable* table, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, const CDBField* keyField4, const std::string& keyValue1,
                       const std::string& keyValue2, const std::string& keyValue3,
                       const std::string& keyValue4)
{
    if (!table)
        return 0;
    // Same order of answers as the three-key count: null table 0, refused or unposted work 0, null
    // key column -1.
    return CountNow([&](CLiveDB& database) {
        if (!keyField1 || !keyField2 || !keyField3 || !keyField4)
            return -1;
        return database.Count4(*table, keyField1, keyField2, keyField3, keyField4, keyValue1, keyValue2,
                               keyValue3, keyValue4);
    });
}

int DB_CountAllRows(const CDBTable* table)
{
    if (!table)
        return 0;
    return CountNow([table](CLiveDB& database) { return database.CountAll(*table); });
}

int DB_AddRecordToDB(CLiveDB_Base* database, const CDBTable* record)
{
    CSimpleAddCmd command(database, record);
    return RunDbCommandNow(command) ? 1 : 0;
}

namespace {

// Opens or closes one nesting level on the main database where it stands in
// the queue; the batch hooks' own levels nest around it.
class CTransactCmd : public CDatabaseCmd {
public:
    explicit CTransactCmd(bool begin) : m_begin(begin) {}
    int Execute(CLiveDB& database) override
    {
        (void)(m_begin ? database.BeginTransaction() : database.CommitTransaction());
        // The outcome of the begin or commit is dropped, so the command reports 1 either way.
        return 1;
    }

private:
    bool m_begin;
};

int PostTransactionLevel(bool begin, bool waitFirst)
{
    if (waitFirst)
        WaitForDatabaseIdle();
    // The queue takes ownership, since the command may run after this function has returned. A 1
    // means posted, not that the level is already open or closed.
    return DB_PostCommand(std::make_unique<CTransactCmd>(begin)) ? 1 : 0;
}

} // namespace

int DB_BeginTransaction(bool waitFirst)
{
    return PostTransactionLevel(true, waitFirst);
}

int DB_CommitTransaction(bool waitFirst)
{
    return PostTransactionLevel(false, waitFirst);
}

int DB_UpdateRecordIn(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                      const std::string& keyValue)
{
    CSimpleUpdateCmd command(database, record, keyField, keyValue);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteAllRecordsIn(CLiveDB_Base* database, const CDBTable* record)
{
    CSimpleDeleteAllCmd command(database, record);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_UpdateRecordByFirstColumn(const CDBTable* record)
{
    // A null record gives a null key, which fails each cast below and ends in the return of 0.
    const CDBField* const key = record ? record->GetField(0) : nullptr;
    std::string value;
    if (const auto* text = dynamic_cast<const CTextField*>(key))
        value = text->GetValue();
    else if (const auto* integer = dynamic_cast<const CIntField*>(key))
        value = std::to_string(integer->GetValue());
    else if (const auto* wide = dynamic_cast<const CInt64Field*>(key))
        value = std::to_string(wide->GetValue());
    else
        return 0;
    // The key value is read from the record itself: a first column holding 42 selects rows where
    // that column equals "42". Changing that field before the call therefore selects other rows
    // instead of renaming the key.
    CSimpleUpdateCmd command(record, key, value);
    return RunDbCommandNow(command) ? 1 : 0;
}
