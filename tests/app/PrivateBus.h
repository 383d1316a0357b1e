/*
 * Starts a dbus-daemon as a child process and takes its address from the first line it prints;
 * Connect() then opens named connections to it, which the destructor closes before it ends the
 * daemon.
 */
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tulk::test {

// A bus of the test's own, so that no system service is touched.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        // If the start or the first output takes longer than ten seconds, address stays empty.
        if (m_daemon.waitForStarted(10'000) && m_daemon.waitForReadyRead(10'000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(10'000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QDBusConnection Connect(const QString& name)
    {
        // Qt holds connections by name for the whole process, so the destructor needs this list to
        // drop them.
        m_names.push_back(name);
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    QProcess m_daemon;
    QStringList m_names;
};

} // namespace tulk::test
