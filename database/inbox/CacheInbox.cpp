#include "database/inbox/CacheInbox.h"

#include "database/tables/Tables.h"

CCacheInbox::~CCacheInbox()
{
    // The base cannot: its RemoveAll is gone by the time its destructor runs.
    CCacheInbox::RemoveAll();
}

void CCacheInbox::RemoveAll()
{
    for (const auto& [guid, record] : Map())
        delete static_cast<CT_InBox*>(record);
    Map().RemoveAll();
}

std::vector<std::unique_ptr<CT_InBox>> CCacheInbox::TakeAll()
{
    std::vector<std::unique_ptr<CT_InBox>> records;
    records.reserve(Map().GetCount());
    for (const auto& [guid, record] : Map())
        records.emplace_back(static_cast<CT_InBox*>(record));
    Map().RemoveAll();
    return records;
}
