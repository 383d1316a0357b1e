#include "app/WorkingOffline.h"
#include "tests/app/PrivateBus.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");

// The network manager as far as its networking switch goes. It answers on a
// thread of its own, as the real one answers from another process.
class NetworkManagerStandIn : public QDBusVirtualObject {
public:
    explicit NetworkManagerStandIn(bool enabled) : m_enabled(enabled) {}

    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties") ||
            message.member() != QStringLiteral("Get"))
            return false;
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 2 || arguments[0].toString() != kService ||
            arguments[1].toString() != QStringLiteral("NetworkingEnabled"))
            return connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(m_enabled))));
    }

private:
    bool m_enabled;
};

// The automatic sign-in at start asks this: networking switched off in the
// network manager is a machine working offline; on, or no network manager,
// or no bus at all, is not.
TEST(WorkingOfflineTest, TheNetworkManagersSwitchSaysWhetherTheMachineWorksOffline)
{
    TestApp();
    tulk::test::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    const QDBusConnection asking = bus.Connect(QStringLiteral("asking"));
    EXPECT_FALSE(IsMachineWorkingOffline(asking)) << "no network manager";
    EXPECT_FALSE(IsMachineWorkingOffline(QDBusConnection(QStringLiteral("no such bus"))));

    for (const bool enabled : {true, false}) {
        NetworkManagerStandIn standIn(enabled);
        QThread thread;
        standIn.moveToThread(&thread);
        thread.start();
        QDBusConnection manager = bus.Connect(enabled ? QStringLiteral("on") : QStringLiteral("off"));
        ASSERT_TRUE(manager.registerService(kService));
        ASSERT_TRUE(manager.registerVirtualObject(kPath, &standIn));
        EXPECT_EQ(IsMachineWorkingOffline(asking), !enabled) << "networking " << (enabled ? "on" : "off");
        manager.unregisterObject(kPath);
        (void)manager.unregisterService(kService);
        thread.quit();
        thread.wait();
    }
}

} // namespace
