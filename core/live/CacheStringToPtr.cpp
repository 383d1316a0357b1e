#include "core/live/CacheStringToPtr.h"

#include "core/live/Object.h"

int CCacheStringToPtr::AddIfAbsent(const std::string& key, void* value)
{
    void* kept = nullptr;
    if (!m_map.Lookup(key, kept))
        m_map.SetAt(key, value);
    return 1;
}

CCacheGroupGuidToListPtr::~CCacheGroupGuidToListPtr()
{
    CCacheGroupGuidToListPtr::RemoveAll();
}

void CCacheGroupGuidToListPtr::RemoveAll()
{
    for (const auto& [key, value] : Map())
        delete static_cast<CObject*>(value);
    Map().RemoveAll();
}
