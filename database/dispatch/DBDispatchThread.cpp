/*
 * Runs commands against one database and groups them in a transaction. BeginBatch() notes the
 * connection's change count, SettleCall() compares it to see whether an early commit is needed,
 * and EndBatch() commits. They share m_batchOpen, which makes a repeated begin or end do nothing.
 */
#include "database/dispatch/DBDispatchThread.h"

#include "database/dispatch/DatabaseCmd.h"
#include "database/tables/LiveDB.h"

int DBDispatchThread::Run(std::uintptr_t param)
{
    (void)DispatchThread::Run(param); // this worker answers 1 whatever its queue was
    return 1;
}

int DBDispatchThread::RunCommand(CLiveCmd& command)
{
    if (auto* const databaseCommand = dynamic_cast<CDatabaseCmd*>(&command))
        return databaseCommand->Execute(m_database);
    return command.Execute();
}

int DBDispatchThread::BeginBatch()
{
    if (m_batchOpen)
        return 1;
    m_batchOpen = true;
    m_changesAtBegin = m_database.GetConnection().TotalChanges();
    return m_database.GetConnection().Begin() ? 1 : 0;
}

int DBDispatchThread::EndBatch()
{
    if (!m_batchOpen)
        return 1;
    // Cleared before the commit, so a later call does not try a failed one again.
    m_batchOpen = false;
    return m_database.GetConnection().Commit() ? 1 : 0;
}

void DBDispatchThread::SettleCall()
{
    if (m_batchOpen && m_database.GetConnection().TotalChanges() != m_changesAtBegin)
        (void)EndBatch(); // a failed commit is rolled back and logged by the connection
}
