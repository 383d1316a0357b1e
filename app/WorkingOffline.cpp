/*
 * Asks the network manager over D-Bus for one property and takes every failure on the way, from a
 * missing bus to an unexpected reply, as not offline.
 */
#include "app/WorkingOffline.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

namespace {

constexpr int kAnswerTimeoutMs = 1000;

} // namespace

bool IsMachineWorkingOffline(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("NetworkingEnabled");
    const QDBusMessage answer = bus.call(ask, QDBus::Block, kAnswerTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    // The type is checked before the value because toBool() also gives false for an invalid
    // variant, which would otherwise read as offline.
    const QVariant value = answer.arguments().constFirst().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && !value.toBool();
}
