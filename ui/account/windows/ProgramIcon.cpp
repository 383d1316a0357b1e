/*
 * Builds the window icon from a masked pixmap in the Qt resources, `:/icons/100.png`.
 */
#include "ui/account/windows/ProgramIcon.h"

#include "ui/controls/MaskedPixmap.h"

#include <QIcon>
#include <QString>

namespace {

constexpr int kProgramIcon = 100;

} // namespace

QIcon ProgramIcon()
{
    return QIcon(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(kProgramIcon)));
}
