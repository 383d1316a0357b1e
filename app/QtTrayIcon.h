#pragma once

#include "app/TrayIcon.h"

#include <memory>

class QSystemTrayIcon;

// The tray icon over QSystemTrayIcon; made only when the desktop offers a
// notification area.
class CQtTrayIcon : public ITrayIcon {
public:
    CQtTrayIcon();
    ~CQtTrayIcon() override;
    CQtTrayIcon(const CQtTrayIcon&) = delete;
    CQtTrayIcon& operator=(const CQtTrayIcon&) = delete;

    bool IsAvailable() const override;
    void SetHandlers(Handlers handlers) override;
    void Add(const QIcon& icon, const QString& tip) override;
    void Remove() override;
    bool IsShown() const override;
    void ShowBalloon(const QString& title, const QString& text, int timeoutMs) override;

private:
    Handlers m_handlers;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
