#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

// A mouse of the tests' own, never destroyed: an input device unregisters
// itself from a list that may be gone at exit, before the static test
// application (which would own the system's primary device) goes.
inline const QPointingDevice* TestMouse()
{
    static const auto* mouse =
        new QPointingDevice(QStringLiteral("test mouse"), 1, QInputDevice::DeviceType::Mouse,
                            QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
    return mouse;
}

// Sends a mouse event straight to the widget; buttons held follow the type.
inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(widget.mapToGlobal(local)), button, held, Qt::NoModifier,
                      TestMouse());
    QApplication::sendEvent(&widget, &event);
}
