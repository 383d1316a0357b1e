#include "tests/support/RecordFunctions.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/GenericCmds.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/DBField.h"
#include "database/tables/DBTable.h"

#include <memory>

bool DB_DeleteTable(const CDBTable* table)
{
    CDeleteTableCmd command(table);
    return RunDbCommandNow(command);
}

int DB_CountDBMatches3(const CDBTable* table, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, const std::string& keyValue1, const std::string& keyValue2,
                       const std::string& keyValue3)
{
    int count = 0;
    CCountDBMatchesCmd3 command(table, keyField1, keyField2, keyField3, keyValue1, keyValue2, keyValue3, &count);
    return RunDbCommandNow(command) ? count : 0;
}

int DB_CountDBMatches4(const CDBTable* table, const CDBField* keyField1, const CDBField* keyField2,
                       const CDBField* keyField3, const CDBField* keyField4, const std::string& keyValue1,
                       const std::string& keyValue2, const std::string& keyValue3,
                       const std::string& keyValue4)
{
    int count = 0;
    CCountDBMatchesCmd4 command(table, keyField1, keyField2, keyField3, keyField4, keyValue1, keyValue2,
                                keyValue3, keyValue4, &count);
    return RunDbCommandNow(command) ? count : 0;
}

int DB_CountAllRows(const CDBTable* table)
{
    int count = 0;
    CCountAllRowsCmd command(table, &count);
    return RunDbCommandNow(command) ? count : 0;
}

int DB_AddRecordToDB(CLiveDB_Base* database, const CDBTable* record)
{
    CSimpleAddCmd command(database, record);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_BeginTransaction(bool waitFirst)
{
    if (waitFirst)
        WaitForDatabaseIdle();
    return DB_PostCommand(std::make_unique<CTransactCmd>(CTransactCmd::Begin)) ? 1 : 0;
}

int DB_CommitTransaction(bool waitFirst)
{
    if (waitFirst)
        WaitForDatabaseIdle();
    return DB_PostCommand(std::make_unique<CTransactCmd>(CTransactCmd::Commit)) ? 1 : 0;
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
    CSimpleUpdateCmd command(record, key, value);
    return RunDbCommandNow(command) ? 1 : 0;
}
