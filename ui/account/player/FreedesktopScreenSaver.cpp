#include "ui/account/player/FreedesktopScreenSaver.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include <cstdlib>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Whether the service is on the session bus now.
bool ServiceOffered(QDBusConnection& bus)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

} // namespace

FreedesktopScreenSaver::~FreedesktopScreenSaver()
{
    SetActive(true);
}

void FreedesktopScreenSaver::SetActive(bool active)
{
    if (active == IsActive())
        return;
    const char* const address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0')
        return; // no session bus: never let Qt start one
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!ServiceOffered(bus)) {
        m_cookie = 0;
        return;
    }
    if (active) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
        call << m_cookie;
        (void)bus.call(call);
        m_cookie = 0;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Project Tulk") << QStringLiteral("Playing media");
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_cookie = reply.arguments().constFirst().toUInt();
}
