#pragma once

#include "ui/controls/VadroButton.h"

#include <QIcon>
#include <QImage>

namespace tulk::test {

// The button grabbed as it looks without an icon; the icon stays off. A grab
// taken before that equals this one showed no icon.
inline QImage GrabWithoutIcon(CVadroButton& button)
{
    button.SetIcon(QIcon());
    return button.grab().toImage();
}

} // namespace tulk::test
