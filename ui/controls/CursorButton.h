#pragma once

#include "ui/controls/VadroButton.h"

#include <QCursor>

// A skinned button (style 4) that shows a cursor of its owner's choice while
// the pointer is over it.
class CCursorButton : public CVadroButton {
public:
    explicit CCursorButton(const UiTheme& theme, QWidget* parent = nullptr);

    void SetCursor(const QCursor& cursor) { setCursor(cursor); }
};
