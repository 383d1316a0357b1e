/*
 * Writes or deletes records through commands that choose their database when they run. Each
 * command has two constructors: one leaves the choice to CRecordCmd's default, the other fixes a
 * database. Execute asks Target for the database, refuses null inputs, then makes a single call on
 * it and turns the outcome into 1 or 0.
 */
#include "database/dispatch/RecordCmds.h"

#include "database/tables/LiveDB.h"

// The flag, not a null pointer, selects the main database. A command made with a null database
// therefore gets null here and is refused, instead of writing to the main database by mistake.
CLiveDB_Base* CRecordCmd::Target(CLiveDB& main) const
{
    return m_onMain ? &main : m_database;
}

CSimpleAddCmd::CSimpleAddCmd(const CDBTable* record) : m_record(record)
{
}

CSimpleAddCmd::CSimpleAddCmd(CLiveDB_Base* database, const CDBTable* record)
    : CRecordCmd(database), m_record(record)
{
}

// The record is read when the command runs, not when it is made, so changes the caller makes in
// between are what gets inserted.
int CSimpleAddCmd::Execute(CLiveDB& main)
{
    CLiveDB_Base* const database = Target(main);
    if (!m_record || !database)
        return 0;
    return database->Insert(*m_record) ? 1 : 0;
}

CSimpleUpdateCmd::CSimpleUpdateCmd(const CDBTable* record, const CDBField* keyField, std::string keyValue)
    : m_record(record), m_keyField(keyField), m_keyValue(std::move(keyValue))
{
}

CSimpleUpdateCmd::CSimpleUpdateCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                                   std::string keyValue)
    : CRecordCmd(database), m_record(record), m_keyField(keyField), m_keyValue(std::move(keyValue))
{
}

int CSimpleUpdateCmd::Execute(CLiveDB& main)
{
    CLiveDB_Base* const database = Target(main);
    // The key column is checked here because an update without one has no row to aim at.
    if (!m_record || !database || !m_keyField)
        return 0;
    return database->Update(*m_record, m_keyField, m_keyValue) ? 1 : 0;
}

CSimpleDeleteCmd::CSimpleDeleteCmd(const CDBTable* record, const CDBField* keyField, std::string keyValue)
    : m_record(record), m_keyField(keyField), m_keyValue(std::move(keyValue))
{
}

// Only the key value is copied; the record, key column and database remain the caller's and must
// live until the command has run.
CSimpleDeleteCmd::CSimpleDeleteCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                                   std::string keyValue)
    : CRecordCmd(database), m_record(record), m_keyField(keyField), m_keyValue(std::move(keyValue))
{
}

int CSimpleDeleteCmd::Execute(CLiveDB& main)
{
    CLiveDB_Base* const database = Target(main);
    if (!m_record || !database || !m_keyField)
        return 0;
    return database->Delete(*m_record, m_keyField, m_keyValue) ? 1 : 0;
}

// Takes both columns before both values, while CSimpleSelect2Cmd takes them in pairs. The two
// values have the same type, so the compiler does not catch them when swapped.
CSimpleDelete2Cmd::CSimpleDelete2Cmd(const CDBTable* record, const CDBField* keyField1, const CDBField* keyField2,
                                     std::string keyValue1, std::string keyValue2)
    : m_record(record), m_keyField1(keyField1), m_keyValue1(std::move(keyValue1)), m_keyField2(keyField2),
      m_keyValue2(std::move(keyValue2))
{
}

CSimpleDelete2Cmd::CSimpleDelete2Cmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField1,
                                     const CDBField* keyField2, std::string keyValue1, std::string keyValue2)
    : CRecordCmd(database), m_record(record), m_keyField1(keyField1), m_keyValue1(std::move(keyValue1)),
      m_keyField2(keyField2), m_keyValue2(std::move(keyValue2))
{
}

int CSimpleDelete2Cmd::Execute(CLiveDB& main)
{
    CLiveDB_Base* const database = Target(main);
    // Both columns are required: with one missing, the delete is refused rather than widened to
    // the rows matching the other.
    if (!m_record || !database || !m_keyField1 || !m_keyField2)
        return 0;
    return database->Delete2(*m_record, m_keyField1, m_keyField2, m_keyValue1, m_keyValue2) ? 1 : 0;
}

CSimpleDeleteAllCmd::CSimpleDeleteAllCmd(const CDBTable* record) : m_record(record)
{
}

CSimpleDeleteAllCmd::CSimpleDeleteAllCmd(CLiveDB_Base* database, const CDBTable* record)
    : CRecordCmd(database), m_record(record)
{
}

// There is no key to check, so a valid record and database are enough to empty the table. The
// record's own values do not narrow the delete.
int CSimpleDeleteAllCmd::Execute(CLiveDB& main)
{
    CLiveDB_Base* const database = Target(main);
    if (!m_record || !database)
        return 0;
    return database->DeleteAll(*m_record) ? 1 : 0;
}
