#include "database/files/CacheFileGuidToInfoPtr.h"

CCacheFileGuidToInfoPtr::~CCacheFileGuidToInfoPtr()
{
    // The base cannot: its RemoveAll is gone by the time its destructor runs.
    CCacheFileGuidToInfoPtr::RemoveAll();
}

void CCacheFileGuidToInfoPtr::RemoveAll()
{
    DeleteObjects();
}
