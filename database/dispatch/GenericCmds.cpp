/*
 * Runs single-table selects, counts and the whole-table delete as queued commands. Each
 * constructor stores the caller's pointers and its own copy of the key values, and Execute checks
 * the pointers before it passes them on as references. Results travel through the caller's record
 * or result variable, so these must outlive the run.
 */
#include "database/dispatch/GenericCmds.h"

#include "database/tables/LiveDB.h"

CSimpleSelectCmd::CSimpleSelectCmd(CDBTable* record, const CDBField* keyField, std::string keyValue)
    : m_record(record), m_keyField(keyField), m_keyValue(std::move(keyValue))
{
}

int CSimpleSelectCmd::Execute(CLiveDB& database)
{
    if (!m_record || !m_keyField)
        return 0;
    return database.SelectOne(*m_record, m_keyField, m_keyValue) ? 1 : 0;
}

CSimpleSelect2Cmd::CSimpleSelect2Cmd(CDBTable* record, const CDBField* keyField1, std::string keyValue1,
                                     const CDBField* keyField2, std::string keyValue2)
    : m_record(record), m_keyField1(keyField1), m_keyValue1(std::move(keyValue1)),
      m_keyField2(keyField2), m_keyValue2(std::move(keyValue2))
{
}

int CSimpleSelect2Cmd::Execute(CLiveDB& database)
{
    if (!m_record || !m_keyField1 || !m_keyField2)
        return 0;
    // Both columns go first, then both values, unlike the constructor's column and value pairs;
    // keyField1 still belongs to keyValue1.
    return database.SelectOne2(*m_record, m_keyField1, m_keyField2, m_keyValue1, m_keyValue2) ? 1 : 0;
}

// Derives from CLiveCmd directly, so it gets no database when run and must carry its own pointer.
CSimpleSelect3Cmd::CSimpleSelect3Cmd(CLiveDB_Base* database, CDBTable* record, const CDBField* keyField1,
                                     std::string keyValue1, const CDBField* keyField2, std::string keyValue2,
                                     const CDBField* keyField3, std::string keyValue3)
    : CLiveCmd(kNoCullKey), m_database(database), m_record(record), m_keyField1(keyField1),
      m_keyValue1(std::move(keyValue1)), m_keyField2(keyField2), m_keyValue2(std::move(keyValue2)),
      m_keyField3(keyField3), m_keyValue3(std::move(keyValue3))
{
}

int CSimpleSelect3Cmd::Execute()
{
    if (!m_record || !m_database || !m_keyField1 || !m_keyField2 || !m_keyField3)
        return 0;
    return m_database->SelectOne3(*m_record, m_keyField1, m_keyField2, m_keyField3, m_keyValue1, m_keyValue2,
                                  m_keyValue3)
               ? 1
               : 0;
}

CCountDBMatchesCmd::CCountDBMatchesCmd(const CDBTable* table, const CDBField* keyField, std::string keyValue,
                                       int* result)
    : m_table(table), m_keyField(keyField), m_keyValue(std::move(keyValue)), m_result(result)
{
}

// The return value tells only whether a count was tried. With a null key column *result becomes -1
// and the answer is 0; with a key column *result is whatever Count gives and the answer is 1, so
// callers read the number itself.
int CCountDBMatchesCmd::Execute(CLiveDB& database)
{
    if (!m_table || !m_result)
        return 0;
    *m_result = m_keyField ? database.Count(*m_table, m_keyField, m_keyValue) : -1;
    return m_keyField ? 1 : 0;
}

// Names no database, so the base command works on the main one it is run with.
CDeleteTableCmd::CDeleteTableCmd(const CDBTable* table) : CSimpleDeleteAllCmd(table)
{
}
