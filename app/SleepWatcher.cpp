#include "app/SleepWatcher.h"

#include <QString>

#include <utility>

CSleepWatcher::CSleepWatcher(std::function<void()> beforeSleep, const QDBusConnection& bus)
    : m_beforeSleep(std::move(beforeSleep))
{
    // The service name makes the bus pass on the login manager's signal only.
    QDBusConnection connection = bus;
    m_listening = connection.isConnected()
                  && connection.connect(QStringLiteral("org.freedesktop.login1"),
                                        QStringLiteral("/org/freedesktop/login1"),
                                        QStringLiteral("org.freedesktop.login1.Manager"),
                                        QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
}

void CSleepWatcher::OnPrepareForSleep(bool start)
{
    // False comes after waking up: nothing to do then.
    if (start && m_beforeSleep)
        m_beforeSleep();
}
