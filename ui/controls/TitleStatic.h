#pragma once

#include <QLabel>

// The title of a pane: its text in the title font and colour, on a background
// that the owner paints when asked. It takes no mouse input.
class CTitleStatic : public QLabel {
    Q_OBJECT

public:
    explicit CTitleStatic(QWidget* parent = nullptr);

signals:
    // Sent (directly) before the text is drawn: the owner paints the background.
    void PaintBackground(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
};
