/*
 * Looks keys up without inserting them; the one-argument form answers null both for a missing key
 * and a stored null.
 */
#include "core/live/MapStringToPtr.h"

bool CMapStringToPtr::Lookup(const std::string& key, void*& value) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    value = it->second;
    return true;
}

void* CMapStringToPtr::Lookup(const std::string& key) const
{
    void* value = nullptr;
    return Lookup(key, value) ? value : nullptr;
}
