#include "ui/controls/ColorEdit.h"

#include "ui/controls/UiTheme.h"

CColorEdit::CColorEdit(const UiTheme& theme, const QColor& background, const QColor& text) : m_theme(theme)
{
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, background);
        colours.setColor(group, QPalette::Text, text);
    }
    setPalette(colours);
    // The theme's general font whether or not Create places it: some owners
    // lay the edit out themselves.
    setFont(m_theme.GetFont(4));
    setFrame(false);
    setReadOnly(true);
}

bool CColorEdit::Create(const QRect& rect, QWidget* parent)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    setGeometry(rect);
    show();
    return true;
}
