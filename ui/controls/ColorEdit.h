#pragma once

#include <QColor>
#include <QLineEdit>

// A read-only single-line edit in its own colours and the theme's font, for
// text inside painted windows.
class CColorEdit : public QLineEdit {
public:
    CColorEdit(const QColor& background, const QColor& text);

    // Places it in the parent, visible, read-only.
    [[nodiscard]] bool Create(const QRect& rect, QWidget* parent);
};
