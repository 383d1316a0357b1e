#pragma once

#include <QCheckBox>

// A check box whose text wraps onto further lines within its width, as a
// multi-line check box of a dialog template does; the box stands beside the
// first line, and a click anywhere on the control toggles it.
class CWrapCheckBox : public QCheckBox {
public:
    explicit CWrapCheckBox(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    // The height the whole text needs at the width.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Where the text starts, after the box and its spacing.
    int TextLeft() const;
    // How the text is laid out and drawn.
    int TextFlags() const;
    QSize IndicatorSize() const;
};
