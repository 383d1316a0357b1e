#pragma once

#include <QString>

#include <functional>

class QIcon;

// The program's icon in the desktop's notification area. Where the desktop
// has none, IsAvailable answers false and the window must stay reachable
// some other way.
class ITrayIcon {
public:
    // What the user did on the icon.
    struct Handlers {
        std::function<void()> contextMenu;   // right click or context-menu key
        std::function<void()> doubleClick;
        std::function<void()> balloonClick;
    };

    virtual ~ITrayIcon() = default;
    [[nodiscard]] virtual bool IsAvailable() const = 0;
    virtual void SetHandlers(Handlers handlers) = 0;
    // Shows the icon with its tip; adding it again replaces it.
    virtual void Add(const QIcon& icon, const QString& tip) = 0;
    virtual void Remove() = 0;
    [[nodiscard]] virtual bool IsShown() const = 0;
    // An information balloon over the icon (title at most 63 characters,
    // text at most 255: longer ones are cut).
    virtual void ShowBalloon(const QString& title, const QString& text, int timeoutMs) = 0;
};
