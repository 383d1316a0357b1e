#include "ui/people/BatchGuidToContainedPtrs.h"

#include "database/tables/Tables.h"

CBatchGuidToContainedPtrs::~CBatchGuidToContainedPtrs()
{
    // The base cannot: its RemoveAll is gone by the time its destructor runs.
    CBatchGuidToContainedPtrs::RemoveAll();
}

void CBatchGuidToContainedPtrs::RemoveAll()
{
    for (const auto& [guid, record] : Map())
        delete static_cast<CT_InviteRecord*>(record);
    Map().RemoveAll();
}
