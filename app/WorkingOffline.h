#pragma once

#include <QDBusConnection>

// Whether the machine works offline: the system's network manager has its
// networking switched off ("NetworkingEnabled" false). Without a bus, or
// without a network manager on it, nothing says so and the answer is false.
// Waits at most a second for the answer.
bool IsMachineWorkingOffline(const QDBusConnection& bus = QDBusConnection::systemBus());
