/*
 * Runs a sleep watcher on a private D-Bus daemon and counts how often its handler fires. Watcher,
 * stranger and login manager each have their own connection, so the sender of a signal can be told
 * apart. Signals arrive through the Qt event loop, which the test pumps itself.
 */
#include "app/SleepWatcher.h"
#include "tests/app/PrivateBus.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

namespace {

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
    tulk::test::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    int suspends = 0;
    const CSleepWatcher watcher([&suspends] { ++suspends; }, bus.Connect(QStringLiteral("watcher")));
    ASSERT_TRUE(watcher.IsListening());

    QDBusConnection stranger = bus.Connect(QStringLiteral("stranger"));
    QDBusConnection manager = bus.Connect(QStringLiteral("manager"));
    // Owning this bus name is what sets the manager's signals apart from the stranger's.
    ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.login1")));

    Announce(stranger, true);
    Announce(manager, false); // waking up
    // Both signals must have had time to arrive before the zero means anything.
    PumpFor(300);
    EXPECT_EQ(suspends, 0);
    Announce(manager, true);
    EXPECT_TRUE(tulk::test::WaitFor([&] {
        QCoreApplication::processEvents();
        return suspends == 1;
    }));

    // A QDBusConnection built from an unknown name is a disconnected one, so the watcher must
    // report that it is not listening.
    const CSleepWatcher unconnected([&suspends] { ++suspends; }, QDBusConnection(QStringLiteral("no such bus")));
    EXPECT_FALSE(unconnected.IsListening());
}

} // namespace
