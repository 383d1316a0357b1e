/*
 * Finds the background brush for a button by asking the widget around it, and keeps a per-widget
 * mark for controls with colours of their own.
 */
#include "ui/controls/CtlColor.h"

#include <QAbstractScrollArea>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kOwnColours[] = "tulkOwnColours";

} // namespace

QBrush ButtonBackgroundBrush(QWidget& button)
{
    QWidget* owner = button.parentWidget();
    if (owner == nullptr)
        return button.palette().window();
    // A control drawn in a scroll area's viewport belongs to the scroll area.
    auto* const area = owner->parentWidget() != nullptr ? qobject_cast<QAbstractScrollArea*>(owner->parentWidget())
                                                        : nullptr;
    ICtlColorOwner* colours = dynamic_cast<ICtlColorOwner*>(owner);
    // The direct parent is asked first; the scroll area stands in only when that parent is its
    // viewport, not some other child.
    if (colours == nullptr && area != nullptr && area->viewport() == owner)
        colours = dynamic_cast<ICtlColorOwner*>(area);
    if (colours != nullptr) {
        // An owner may decline by returning no brush, and the parent's window brush is used.
        if (std::optional<QBrush> brush = colours->OnCtlColorButton(button))
            return *brush;
    }
    return owner->palette().window();
}

void SetKeepsOwnColours(QWidget& control)
{
    control.setProperty(kOwnColours, true);
}

bool KeepsOwnColours(const QWidget& control)
{
    // A control never marked has no such property, and the invalid variant reads as false.
    return control.property(kOwnColours).toBool();
}
