/*
 * Keeps a control id in a dynamic property, so that any widget can carry one and be found by it
 * among a window's direct children.
 */
#include "ui/controls/DlgItem.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char kIdProperty[] = "tulkCtrlId";

} // namespace

void SetDlgCtrlID(QWidget& widget, int id)
{
    widget.setProperty(kIdProperty, id);
}

int GetDlgCtrlID(const QWidget& widget)
{
    return widget.property(kIdProperty).toInt();
}

QWidget* GetDlgItem(const QWidget& window, int id)
{
    // Widgets without the property read as 0, so a search for 0 would match the first child
    // without an id.
    if (id == 0)
        return nullptr;
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && GetDlgCtrlID(*widget) == id)
            return widget;
    }
    return nullptr;
}
