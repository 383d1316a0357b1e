/*
 * Makes the three databases and the dispatcher current for its lifetime.
 */
#include "database/tables/ProfileDatabases.h"

CProfileDatabases::CProfileDatabases()
{
    m_mainCurrent.emplace(m_main);
    m_thumbsCurrent.emplace(m_thumbs);
    m_cacheCurrent.emplace(m_cache);
    m_dispatcherCurrent.emplace(m_dispatcher);
}

CProfileDatabases::~CProfileDatabases()
{
    // Comes first because the final drain needs the main database open.
    DispatchStop(&m_dispatcher);
    m_dispatcherCurrent.reset();
    CloseDatabases();
    m_cacheCurrent.reset();
    m_thumbsCurrent.reset();
    m_mainCurrent.reset();
}
