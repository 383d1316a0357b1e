#pragma once

#include <QColor>
#include <QLineEdit>

class UiTheme;

// A read-only single-line edit in its own colours and the theme's font, for
// text inside painted windows.
class CColorEdit : public QLineEdit {
public:
    CColorEdit(const UiTheme& theme, const QColor& background, const QColor& text);

    // Places it in the parent, visible, read-only.
    [[nodiscard]] bool Create(const QRect& rect, QWidget* parent);

private:
    const UiTheme& m_theme;
};
