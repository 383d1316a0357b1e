#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

// Hears the login manager announce that the machine is about to sleep
// ("PrepareForSleep" with true on the system bus) and runs the handler
// first, so that the user is signed out before the network goes. Only the
// login manager's own announcements count. Without a system bus or a login
// manager it hears nothing.
class CSleepWatcher : public QObject {
    Q_OBJECT

public:
    explicit CSleepWatcher(std::function<void()> beforeSleep,
                           const QDBusConnection& bus = QDBusConnection::systemBus());

    // Whether the bus took the subscription.
    [[nodiscard]] bool IsListening() const { return m_listening; }

private slots:
    void OnPrepareForSleep(bool start);

private:
    std::function<void()> m_beforeSleep;
    bool m_listening = false;
};
