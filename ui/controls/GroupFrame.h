#pragma once

#include <QColor>
#include <QLabel>

// A group frame: a rounded line round a group of controls, its caption
// (the window text) interrupting the line at the top left.
class CGroupFrame : public QLabel {
public:
    // Dialogs pass theme colours 22, 24 and 25.
    CGroupFrame(const QColor& background, const QColor& frame, const QColor& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_frame;
    QColor m_text;
    QFont m_font;
};
