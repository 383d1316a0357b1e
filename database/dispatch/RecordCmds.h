#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CDBField;
class CDBTable;
class CLiveDB_Base;

// Commands that write one record of any table on any of the three
// databases: the one they are made with, else the main database they are
// run with. They hold the caller's record, fields and database without
// owning them. Execute answers 1 when the statement ran (an update or delete
// that matches no row is a success), 0 when it did not or an input is null;
// a null key column is refused, never taken for "every row"
// (CSimpleDeleteAllCmd is that).

// The file a record command works on.
class CRecordCmd : public CDatabaseCmd {
protected:
    // The main database it is run with.
    CRecordCmd() = default;
    // The given file; null refuses the command.
    explicit CRecordCmd(CLiveDB_Base* database) : m_database(database), m_onMain(false) {}

    // The file to work on when run with the main database; null for none.
    CLiveDB_Base* Target(CLiveDB& main) const;

private:
    CLiveDB_Base* m_database = nullptr;
    bool m_onMain = true;
};

// INSERT of every non-blob column of the record.
class CSimpleAddCmd : public CRecordCmd {
public:
    explicit CSimpleAddCmd(const CDBTable* record);
    CSimpleAddCmd(CLiveDB_Base* database, const CDBTable* record);
    int Execute(CLiveDB& main) override;

private:
    const CDBTable* m_record;
};

// UPDATE of every non-blob, non-key column where the key column equals the value.
class CSimpleUpdateCmd : public CRecordCmd {
public:
    CSimpleUpdateCmd(const CDBTable* record, const CDBField* keyField,
                     std::string keyValue);
    CSimpleUpdateCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                     std::string keyValue);
    int Execute(CLiveDB& main) override;

private:
    const CDBTable* m_record;
    const CDBField* m_keyField;
    std::string m_keyValue;
};

// DELETE of the rows whose key column equals the value.
class CSimpleDeleteCmd : public CRecordCmd {
public:
    CSimpleDeleteCmd(const CDBTable* record, const CDBField* keyField,
                     std::string keyValue);
    CSimpleDeleteCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                     std::string keyValue);
    int Execute(CLiveDB& main) override;

private:
    const CDBTable* m_record;
    const CDBField* m_keyField;
    std::string m_keyValue;
};

// DELETE of the rows matching both key columns.
class CSimpleDelete2Cmd : public CRecordCmd {
public:
    CSimpleDelete2Cmd(const CDBTable* record, const CDBField* keyField1,
                      const CDBField* keyField2, std::string keyValue1, std::string keyValue2);
    CSimpleDelete2Cmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField1,
                      const CDBField* keyField2, std::string keyValue1, std::string keyValue2);
    int Execute(CLiveDB& main) override;

private:
    const CDBTable* m_record;
    const CDBField* m_keyField1;
    std::string m_keyValue1;
    const CDBField* m_keyField2;
    std::string m_keyValue2;
};

// DELETE of every row of the record's table.
class CSimpleDeleteAllCmd : public CRecordCmd {
public:
    explicit CSimpleDeleteAllCmd(const CDBTable* record);
    CSimpleDeleteAllCmd(CLiveDB_Base* database, const CDBTable* record);
    int Execute(CLiveDB& main) override;

private:
    const CDBTable* m_record;
};
