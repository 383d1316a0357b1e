/*
 * Fills text-keyed caches without replacing entries, and deletes their objects when a cache is
 * emptied or destroyed.
 */
#include "core/live/CacheStringToPtr.h"

#include "core/live/Object.h"

int CCacheStringToPtr::AddIfAbsent(const std::string& key, CObject* value)
{
    void* kept = nullptr;
    if (!m_map.Lookup(key, kept))
        m_map.SetAt(key, ObjectValue(value));
    return 1;
}

void CCacheStringToPtr::DeleteObjects()
{
    for (const auto& [key, value] : m_map)
        DeleteObjectValue(value);
    m_map.RemoveAll();
}

CCacheGroupGuidToListPtr::~CCacheGroupGuidToListPtr()
{
    // Done here because the base destructor frees no values and RemoveAll is pure there.
    CCacheGroupGuidToListPtr::RemoveAll();
}

void CCacheGroupGuidToListPtr::RemoveAll()
{
    DeleteObjects();
}
