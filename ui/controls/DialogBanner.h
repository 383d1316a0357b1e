#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class UiTheme;

// The strip across the top of a dialog: white on the left, a gradient on the
// right, the title in the banner font and an optional picture at the right.
class CDialogBanner : public QWidget {
public:
    static constexpr int kHeight = 31;

    explicit CDialogBanner(const UiTheme& theme, QWidget* parent = nullptr);

    // Replaces the picture; 0 or an unknown bitmap leaves none.
    void SetBitmap(int bitmapId);
    const QPixmap& Bitmap() const { return m_bitmap; }
    void SetText(const QString& text) { m_text = text; }
    const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const UiTheme& m_theme;
    QString m_text;
    QPixmap m_bitmap;
};
