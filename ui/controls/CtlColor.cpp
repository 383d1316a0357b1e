#include "ui/controls/CtlColor.h"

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
    if (auto* colours = dynamic_cast<ICtlColorOwner*>(owner)) {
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
    return control.property(kOwnColours).toBool();
}
