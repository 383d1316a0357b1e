/*
 * Counts each peer's unanswered album-change notices under one lock: noting adds one, taking
 * removes one and drops the entry at zero, so a stored count is at least 1.
 */
#include "netcore/requests/AlbumChangeNotices.h"

void AlbumChangeNotices::Note(const std::string& peerId)
{
    const std::lock_guard lock(m_mutex);
    ++m_waiting[peerId];
}

bool AlbumChangeNotices::Take(const std::string& peerId)
{
    const std::lock_guard lock(m_mutex);
    const auto waiting = m_waiting.find(peerId);
    if (waiting == m_waiting.end())
        return false;
    if (--waiting->second == 0)
        m_waiting.erase(waiting);
    return true;
}

AlbumChangeNotices& GetAlbumChangeNotices()
{
    static AlbumChangeNotices notices;
    return notices;
}
