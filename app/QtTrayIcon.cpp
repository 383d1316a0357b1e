/*
 * Passes the tray calls on to a QSystemTrayIcon that is made in the constructor or not at all;
 * without one, the calls do nothing and IsShown is false. Clicks look up m_handlers when they
 * happen, so handlers may be set or replaced after construction, and an empty one is skipped.
 */
#include "app/QtTrayIcon.h"

#include <QSystemTrayIcon>

CQtTrayIcon::CQtTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = std::make_unique<QSystemTrayIcon>();
    // The icon is also the context object, so the connection ends with it. It is declared after
    // m_handlers and thus destroyed first, which keeps the handlers valid for as long as a click
    // can arrive.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(), [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context && m_handlers.contextMenu)
            m_handlers.contextMenu();
        else if (reason == QSystemTrayIcon::DoubleClick && m_handlers.doubleClick)
            m_handlers.doubleClick();
    });
    QObject::connect(m_icon.get(), &QSystemTrayIcon::messageClicked, m_icon.get(), [this] {
        if (m_handlers.balloonClick)
            m_handlers.balloonClick();
    });
}

CQtTrayIcon::~CQtTrayIcon() = default;

bool CQtTrayIcon::IsAvailable() const
{
    return m_icon != nullptr;
}

void CQtTrayIcon::SetHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

void CQtTrayIcon::Add(const QIcon& icon, const QString& tip)
{
    if (!m_icon)
        return;
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
}

void CQtTrayIcon::Remove()
{
    if (m_icon)
        m_icon->hide();
}

bool CQtTrayIcon::IsShown() const
{
    return m_icon && m_icon->isVisible();
}

void CQtTrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutMs)
{
    // Longer texts are cut: a title of 70 characters shows its first 63.
    if (m_icon)
        m_icon->showMessage(title.left(63), text.left(255), QSystemTrayIcon::Information, timeoutMs);
}
