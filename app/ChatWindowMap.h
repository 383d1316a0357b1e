#pragma once

#include "core/text/GuidKeyLess.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <map>
#include <string>

// The open chat windows by their contact's user GUID, at most one per
// contact: GUID texts are keyed as the live collections key them, so one in
// another letter case finds the same window. The map does not own them: a chat window is a top-level window
// of its own that takes itself out when it closes. A window destroyed
// without saying so is not found either.
class CChatWindowMap {
public:
    CChatWindowMap() = default;
    ~CChatWindowMap() = default;
    CChatWindowMap(const CChatWindowMap&) = delete;
    CChatWindowMap& operator=(const CChatWindowMap&) = delete;

    // The contact's window, or null.
    QWidget* Find(const std::string& contactGuid);
    // Stores the window under the contact; one already stored is replaced.
    void Add(const std::string& contactGuid, QWidget& window);
    void Remove(const std::string& contactGuid);
    std::size_t Count() const { return m_windows.size(); }
    // Destroys every window still in the map (working on a copy, since a
    // closing window removes itself) and empties it.
    void DestroyAll();

private:
    std::map<std::string, QPointer<QWidget>, GuidKeyLess> m_windows;
};
