#pragma once

#include <QLabel>

class UiTheme;

// The title of a pane: its text in the title font and colour, on a background
// that the owner paints when asked. It takes no mouse input.
class CTitleStatic : public QLabel {
    Q_OBJECT

public:
    explicit CTitleStatic(const UiTheme& theme, QWidget* parent = nullptr);

signals:
    // Sent (directly) before the text is drawn: the owner paints the background.
    void PaintBackground(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const UiTheme& m_theme;
};
