/*
 * Wraps single pieces of database work in commands and has them run. The immediate helpers build
 * the command on the stack and use RunDbCommandNow(), which waits for the run, so pointers to the
 * caller's variables stay valid. DB_DeleteRecordsNow() goes round the dispatcher.
 */
#include "database/dispatch/DBFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/tables/DBTable.h"
#include "database/dispatch/GenericCmds.h"
#include "database/tables/LiveDB.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"

#include <memory>

bool DB_PostCommand(std::unique_ptr<CLiveCmd> command)
{
    DBDispatch* const dispatcher = GetDBDispatch();
    // PostTail() answers something that tests false once the command is queued, hence the
    // negation.
    return command && dispatcher && !dispatcher->PostTail(std::move(command));
}

bool DB_PostCommand(CLiveCmd* command)
{
    return command && DispatchPostTail(GetDBDispatch(), command);
}

int DB_CountDBMatches(const CDBTable* table, const CDBField* keyField, const std::string& keyValue)
{
    int count = 0;
    CCountDBMatchesCmd command(table, keyField, keyValue, &count);
    return RunDbCommandNow(command) ? count : 0;
}

int DB_AddRecord(const CDBTable* record)
{
    CSimpleAddCmd command(record);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteThumbnailRows(const std::string& fileGuid)
{
    if (fileGuid.empty())
        return 0;
    // Names only the table and key column; the value to match is passed separately.
    const CT_FileGUIDToThumbnail record;
    return DB_DeleteRecordsIn(GetLiveThumbDB(), &record, &record.FileGUID, fileGuid);
}

MainNestedTransaction::MainNestedTransaction(CLiveDB& database) : m_database(database)
{
    // The lock is taken before the level opens. Members are destroyed after the destructor's body,
    // so the commit there still runs under it.
    if (!OnDatabaseThread())
        m_connectionLock = database.GetConnection().Lock();
    database.BeginTransaction();
}

MainNestedTransaction::~MainNestedTransaction()
{
    (void)m_database.CommitTransaction(); // a failed commit has rolled back; nothing more to undo here
}

int DB_DeleteRecordsIn(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                       const std::string& keyValue)
{
    CSimpleDeleteCmd command(database, record, keyField, keyValue);
    // 1 says that the command ran, not that rows matched.
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteRecords(const CDBTable* record, const CDBField* keyField, const std::string& keyValue)
{
    CSimpleDeleteCmd command(record, keyField, keyValue);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteRecordsNow(CLiveDB& database, const CDBTable* record, const CDBField* keyField,
                        const std::string& keyValue)
{
    CSimpleDeleteCmd command(record, keyField, keyValue);
    return command.Execute(database);
}

