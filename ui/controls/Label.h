#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLabel>

class UiTheme;

// A static text with its own text colour, background and font. A label made
// clickable opens its text on a click, through the program's URL opener
// (web and mail addresses only: labels show texts that others wrote).
class CLabel : public QLabel {
public:
    explicit CLabel(const UiTheme& theme, QWidget* parent = nullptr);

    // Each setter returns the label, so that calls can be chained.
    CLabel& SetText(const QString& text);
    // Shown with the next paint.
    CLabel& SetBkColor(const QColor& colour);
    // These repaint at once.
    CLabel& SetTextColor(const QColor& colour);
    CLabel& SetBold(bool bold);
    CLabel& SetFontSize(int pixels);
    // Whether clicks open the text (off at construction).
    CLabel& SetClickable(bool clickable);

    const QBrush& Background() const { return m_background; }
    const QFont& LabelFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_textColour;
    QBrush m_background;
    QFont m_font;
    bool m_clickable = false;
};
