#pragma once

#include "core/threads/LiveCmd.h"

#include <string>

class CDBField;
class CDBTable;
class CLiveDB_Base;

// Commands that write one record of any table on any of the three
// databases. They hold the caller's record, fields and database without
// owning them. Execute answers 1 when the statement ran (an update or delete
// that matches no row is a success), 0 when it did not or an input is null;
// a null key column is refused, never taken for "every row"
// (CSimpleDeleteAllCmd is that).

// INSERT of every non-blob column of the record.
class CSimpleAddCmd : public CLiveCmd {
public:
    CSimpleAddCmd(CLiveDB_Base* database, const CDBTable* record);
    int Execute() override;

private:
    const CDBTable* m_record;
    CLiveDB_Base* m_database;
};

// UPDATE of every non-blob, non-key column where the key column equals the value.
class CSimpleUpdateCmd : public CLiveCmd {
public:
    CSimpleUpdateCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                     std::string keyValue);
    int Execute() override;

private:
    CLiveDB_Base* m_database;
    const CDBTable* m_record;
    const CDBField* m_keyField;
    std::string m_keyValue;
};

// DELETE of the rows whose key column equals the value.
class CSimpleDeleteCmd : public CLiveCmd {
public:
    CSimpleDeleteCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                     std::string keyValue);
    int Execute() override;

private:
    CLiveDB_Base* m_database;
    const CDBTable* m_record;
    const CDBField* m_keyField;
    std::string m_keyValue;
};

// DELETE of the rows matching both key columns.
class CSimpleDelete2Cmd : public CLiveCmd {
public:
    CSimpleDelete2Cmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField1,
                      const CDBField* keyField2, std::string keyValue1, std::string keyValue2);
    int Execute() override;

private:
    const CDBTable* m_record;
    const CDBField* m_keyField1;
    std::string m_keyValue1;
    const CDBField* m_keyField2;
    std::string m_keyValue2;
    CLiveDB_Base* m_database;
};

// DELETE of every row of the record's table.
class CSimpleDeleteAllCmd : public CLiveCmd {
public:
    CSimpleDeleteAllCmd(CLiveDB_Base* database, const CDBTable* record);
    int Execute() override;

private:
    CLiveDB_Base* m_database;
    const CDBTable* m_record;
};

// Opens (Begin) or closes (Commit) one nesting level of a transaction on the
// main database, in queue order. Always answers 1.
class CTransactCmd : public CLiveCmd {
public:
    enum Operation { Begin = 0, Commit = 1 };

    explicit CTransactCmd(int operation);
    int Execute() override;

private:
    int m_operation;
};
