#include "database/dispatch/RecordCmds.h"

#include "database/tables/LiveDB.h"

CSimpleAddCmd::CSimpleAddCmd(CLiveDB_Base* database, const CDBTable* record)
    : CLiveCmd(kNoCullKey), m_record(record), m_database(database)
{
}

int CSimpleAddCmd::Execute()
{
    if (!m_record || !m_database)
        return 0;
    return m_database->Insert(*m_record) ? 1 : 0;
}

CSimpleUpdateCmd::CSimpleUpdateCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                                   std::string keyValue)
    : CLiveCmd(kNoCullKey), m_database(database), m_record(record), m_keyField(keyField),
      m_keyValue(std::move(keyValue))
{
}

int CSimpleUpdateCmd::Execute()
{
    if (!m_record || !m_database || !m_keyField)
        return 0;
    return m_database->Update(*m_record, m_keyField, m_keyValue) ? 1 : 0;
}

CSimpleDeleteCmd::CSimpleDeleteCmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField,
                                   std::string keyValue)
    : CLiveCmd(kNoCullKey), m_database(database), m_record(record), m_keyField(keyField),
      m_keyValue(std::move(keyValue))
{
}

int CSimpleDeleteCmd::Execute()
{
    if (!m_record || !m_database || !m_keyField)
        return 0;
    return m_database->Delete(*m_record, m_keyField, m_keyValue) ? 1 : 0;
}

CSimpleDelete2Cmd::CSimpleDelete2Cmd(CLiveDB_Base* database, const CDBTable* record, const CDBField* keyField1,
                                     const CDBField* keyField2, std::string keyValue1, std::string keyValue2)
    : CLiveCmd(kNoCullKey), m_record(record), m_keyField1(keyField1), m_keyValue1(std::move(keyValue1)),
      m_keyField2(keyField2), m_keyValue2(std::move(keyValue2)), m_database(database)
{
}

int CSimpleDelete2Cmd::Execute()
{
    if (!m_record || !m_database || !m_keyField1 || !m_keyField2)
        return 0;
    return m_database->Delete2(*m_record, m_keyField1, m_keyField2, m_keyValue1, m_keyValue2) ? 1 : 0;
}

CSimpleDeleteAllCmd::CSimpleDeleteAllCmd(CLiveDB_Base* database, const CDBTable* record)
    : CLiveCmd(kNoCullKey), m_database(database), m_record(record)
{
}

int CSimpleDeleteAllCmd::Execute()
{
    if (!m_record || !m_database)
        return 0;
    return m_database->DeleteAll(*m_record) ? 1 : 0;
}

CTransactCmd::CTransactCmd(int operation) : CLiveCmd(kNoCullKey), m_operation(operation)
{
}

int CTransactCmd::Execute()
{
    CLiveDB* const database = GetLiveDB();
    if (!database)
        return 0;
    if (m_operation == Begin)
        database->BeginTransaction();
    else
        database->CommitTransaction();
    return 1;
}
