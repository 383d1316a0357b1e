/*
 * Holds the windows through QPointer, which turns null when a window is destroyed; Find drops such
 * an entry when it meets one.
 */
#include "app/ChatWindowMap.h"

QWidget* CChatWindowMap::Find(const std::string& contactGuid)
{
    const auto found = m_windows.find(contactGuid);
    if (found == m_windows.end())
        return nullptr;
    if (found->second.isNull()) {
        m_windows.erase(found);
        return nullptr;
    }
    return found->second.data();
}

void CChatWindowMap::Add(const std::string& contactGuid, QWidget& window)
{
    m_windows[contactGuid] = &window;
}

void CChatWindowMap::Remove(const std::string& contactGuid)
{
    m_windows.erase(contactGuid);
}

void CChatWindowMap::DestroyAll()
{
    const auto windows = m_windows;
    // A window already gone by its turn reads as null here, and deleting null does nothing.
    for (const auto& [guid, window] : windows)
        delete window.data();
    m_windows.clear();
}
