/*
 * Keeps a map from text keys to text values behind one mutex, which each method holds for its
 * whole body. The map is a separate heap object: Init makes it, Clear empties it but leaves it
 * usable, and Free drops it, after which stores and lookups return false until Init runs again.
 */
#include "database/tables/GuidCache.h"

bool CGuidCache::Init()
{
    const std::lock_guard lock(m_mutex);
    // A repeated Init keeps the entries already stored and still returns true.
    if (!m_map)
        m_map = std::make_unique<std::unordered_map<std::string, std::string>>();
    return true;
}

bool CGuidCache::Lookup(const std::string& key, std::string& value) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_map)
        return false;
    const auto found = m_map->find(key);
    if (found == m_map->end())
        return false;
    // Copied out under the lock; on a miss the caller's string stays untouched.
    value = found->second;
    return true;
}

bool CGuidCache::Set(const std::string& key, const std::string& value)
{
    const std::lock_guard lock(m_mutex);
    if (!m_map)
        return false;
    (*m_map)[key] = value;
    return true;
}

void CGuidCache::Remove(const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    if (m_map)
        m_map->erase(key);
}

void CGuidCache::Clear()
{
    const std::lock_guard lock(m_mutex);
    if (m_map)
        m_map->clear();
}

void CGuidCache::Free()
{
    const std::lock_guard lock(m_mutex);
    m_map.reset();
}

int CGuidCache::GetCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_map ? static_cast<int>(m_map->size()) : 0;
}

std::vector<std::string> CGuidCache::GetKeys() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> keys;
    if (m_map) {
        keys.reserve(m_map->size());
        for (const auto& entry : *m_map)
            keys.push_back(entry.first);
    }
    return keys;
}
