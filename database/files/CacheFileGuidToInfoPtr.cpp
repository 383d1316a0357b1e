#include "database/files/CacheFileGuidToInfoPtr.h"

#include "database/tables/Tables.h"

CCacheFileGuidToInfoPtr::~CCacheFileGuidToInfoPtr()
{
    // The base cannot: its RemoveAll is gone by the time its destructor runs.
    CCacheFileGuidToInfoPtr::RemoveAll();
}

void CCacheFileGuidToInfoPtr::RemoveAll()
{
    for (const auto& [guid, record] : Map())
        delete static_cast<CT_FileInfo*>(record);
    Map().RemoveAll();
}
