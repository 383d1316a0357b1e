#include "database/inbox/CacheInbox.h"

#include "core/live/Object.h"
#include "database/tables/Tables.h"

CCacheInbox::~CCacheInbox()
{
    // The base cannot: its RemoveAll is gone by the time its destructor runs.
    CCacheInbox::RemoveAll();
}

void CCacheInbox::RemoveAll()
{
    DeleteObjects();
}

std::vector<std::unique_ptr<CT_InBox>> CCacheInbox::TakeAll()
{
    std::vector<std::unique_ptr<CT_InBox>> records;
    records.reserve(Map().GetCount());
    for (const auto& [guid, value] : Map()) {
        if (CT_InBox* const record = ObjectAs<CT_InBox>(value))
            records.emplace_back(record);
        else
            DeleteObjectValue(value); // not an inbox item: nobody else can reach it
    }
    Map().RemoveAll();
    return records;
}
