#include "app/SleepWatcher.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>

namespace {

// A bus of the test's own, so that no system service is touched.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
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
        m_names.push_back(name);
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    QProcess m_daemon;
    QStringList m_names;
};

void Announce(QDBusConnection& from, bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    ASSERT_TRUE(from.send(signal));
}

// Runs the event loop for a while, for what must not arrive.
void PumpFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(SleepWatcherTest, OnlyTheLoginManagersAnnouncedSleepRunsTheHandler)
{
    TestApp();
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    int suspends = 0;
    const CSleepWatcher watcher([&suspends] { ++suspends; }, bus.Connect(QStringLiteral("watcher")));
    ASSERT_TRUE(watcher.IsListening());

    QDBusConnection stranger = bus.Connect(QStringLiteral("stranger"));
    QDBusConnection manager = bus.Connect(QStringLiteral("manager"));
    ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.login1")));

    Announce(stranger, true);
    Announce(manager, false); // waking up
    PumpFor(300);
    EXPECT_EQ(suspends, 0);
    Announce(manager, true);
    EXPECT_TRUE(tulk::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return suspends == 1;
    }));

    const CSleepWatcher unconnected([&suspends] { ++suspends; }, QDBusConnection(QStringLiteral("no such bus")));
    EXPECT_FALSE(unconnected.IsListening());
}

} // namespace
