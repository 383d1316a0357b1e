/*
 * Frees the objects the map points to, both on clearing and on destruction.
 */
#include "core/CacheStringToPtr.h"

#include "core/Object.h"

CCacheGroupGuidToListPtr::~CCacheGroupGuidToListPtr()
{
    CCacheGroupGuidToListPtr::RemoveAll();
}

void CCacheGroupGuidToListPtr::RemoveAll()
{
    // Values must be CObject pointers; deleting a null one does nothing.
    for (const auto& [key, value] : Map())
        delete static_cast<CObject*>(value);
    Map().RemoveAll();
}
