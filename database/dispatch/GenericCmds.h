#pragma once

#include "core/threads/LiveCmd.h"
#include "database/dispatch/DatabaseCmd.h"
#include "database/dispatch/RecordCmds.h"

#include <string>

class CDBField;
class CDBTable;
class CLiveDB_Base;

// Commands that work on any table: read the first row matching one, two or
// three key columns into the caller's record, count the rows matching a key
// column, empty a table. They hold the caller's record, fields and result
// variable without owning them; the caller reads the outcome after waiting
// for the database.
// A select that matches no row leaves the record as it was and still answers
// 1: callers compare a key column with the key they asked for. A null key
// column is refused (0; a count writes -1) like every keyed select, count,
// update and delete: the whole-table form is its own command.

class CSimpleSelectCmd : public CDatabaseCmd {
public:
    CSimpleSelectCmd(CDBTable* record, const CDBField* keyField, std::string keyValue);
    int Execute(CLiveDB& database) override;

private:
    CDBTable* m_record;
    const CDBField* m_keyField;
    std::string m_keyValue;
};

class CSimpleSelect2Cmd : public CDatabaseCmd {
public:
    CSimpleSelect2Cmd(CDBTable* record, const CDBField* keyField1, std::string keyValue1,
                      const CDBField* keyField2, std::string keyValue2);
    int Execute(CLiveDB& database) override;

private:
    CDBTable* m_record;
    const CDBField* m_keyField1;
    std::string m_keyValue1;
    const CDBField* m_keyField2;
    std::string m_keyValue2;
};

// On any of the three databases (the others use the main one).
class CSimpleSelect3Cmd : public CLiveCmd {
public:
    CSimpleSelect3Cmd(CLiveDB_Base* database, CDBTable* record, const CDBField* keyField1,
                      std::string keyValue1, const CDBField* keyField2, std::string keyValue2,
                      const CDBField* keyField3, std::string keyValue3);
    int Execute() override;

private:
    CLiveDB_Base* m_database;
    CDBTable* m_record;
    const CDBField* m_keyField1;
    std::string m_keyValue1;
    const CDBField* m_keyField2;
    std::string m_keyValue2;
    const CDBField* m_keyField3;
    std::string m_keyValue3;
};

// Writes the number of matching rows to *result (-1 when the query failed).
class CCountDBMatchesCmd : public CDatabaseCmd {
public:
    CCountDBMatchesCmd(const CDBTable* table, const CDBField* keyField, std::string keyValue, int* result);
    int Execute(CLiveDB& database) override;

private:
    const CDBTable* m_table;
    const CDBField* m_keyField;
    std::string m_keyValue;
    int* m_result;
};

// Deletes every row of the record's table in the main database.
class CDeleteTableCmd : public CSimpleDeleteAllCmd {
public:
    explicit CDeleteTableCmd(const CDBTable* table);
};
