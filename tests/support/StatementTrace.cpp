#include "tests/support/StatementTrace.h"

namespace tulk::test {

StatementTrace::StatementTrace(sqlite3* db, Moment moment) : m_db(db)
{
    sqlite3_trace_v2(m_db, moment == Moment::Started ? SQLITE_TRACE_STMT : SQLITE_TRACE_PROFILE,
                     &StatementTrace::OnTrace, this);
}

StatementTrace::~StatementTrace()
{
    if (m_db)
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

int StatementTrace::OnTrace(unsigned event, void* context, void* statement, void* text)
{
    // A started statement comes with its text; a finished one with its
    // statement only.
    const char* const sql = event == SQLITE_TRACE_STMT ? static_cast<const char*>(text)
                                                       : sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    static_cast<StatementTrace*>(context)->m_journal.Add(sql ? sql : "");
    return 0;
}

} // namespace tulk::test
