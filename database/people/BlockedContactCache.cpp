/*
 * Keeps a set of GUIDs that can be searched only after Init and then an accepted Load. Added,
 * Removed and Cleared raise the change count even while nothing is loaded, and Load compares that
 * count with the caller's mark.
 */
#include "database/people/BlockedContactCache.h"

#include <mutex>

BlockedContactCache& BlockedContactCache::Get()
{
    static BlockedContactCache cache;
    return cache;
}

void BlockedContactCache::Init()
{
    const std::lock_guard lock(m_mutex);
    m_guids.Init();
    m_guids.Clear();
    m_made = true;
    m_loaded = false;
    ++m_changes;
}

bool BlockedContactCache::IsLoaded() const
{
    const std::lock_guard lock(m_mutex);
    return m_loaded;
}

std::optional<bool> BlockedContactCache::Find(const std::string& userGuid) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_loaded)
        return std::nullopt;
    std::string found;
    return m_guids.Lookup(userGuid, found) && found == userGuid;
}

std::uint64_t BlockedContactCache::ChangeMark() const
{
    const std::lock_guard lock(m_mutex);
    return m_changes;
}

bool BlockedContactCache::Load(const std::vector<std::string>& userGuids, std::uint64_t mark)
{
    const std::lock_guard lock(m_mutex);
    // Another caller's load came first and has followed the changes since, so this list is
    // dropped.
    if (m_loaded)
        return true;
    // With mark 4, one Removed during the read makes the count 5, and the list, which may still
    // hold the removed GUID, is refused.
    if (!m_made || mark != m_changes)
        return false;
    for (const std::string& guid : userGuids)
        m_guids.Set(guid, guid);
    m_loaded = true;
    return true;
}

void BlockedContactCache::Added(const std::string& userGuid)
{
    const std::lock_guard lock(m_mutex);
    ++m_changes;
    if (m_loaded)
        m_guids.Set(userGuid, userGuid);
}

void BlockedContactCache::Removed(const std::string& userGuid)
{
    const std::lock_guard lock(m_mutex);
    ++m_changes;
    if (m_loaded)
        m_guids.Remove(userGuid);
}

void BlockedContactCache::Cleared()
{
    const std::lock_guard lock(m_mutex);
    ++m_changes;
    if (m_loaded)
        m_guids.Clear();
}
