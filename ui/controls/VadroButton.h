#pragma once

#include "ui/controls/WinMgrClient.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <array>

class UiTheme;

// The program's push button: a skin of four pictures (normal, pressed,
// disabled, hot) stretched to the button by nine-slice scaling, drawn with
// magenta transparent over the parent's background, then the focus frame,
// the caption and an optional icon or bitmap.
class CVadroButton : public QAbstractButton, public IWinMgrClient {
public:
    enum State { Normal = 0, Pressed = 1, Hot = 2, Disabled = 3 };
    // A skin: its strip, the nine-slice edges and the caption and image insets.
    struct Skin;

    // Skin style 0 to 4; 1 is the standard button.
    explicit CVadroButton(const UiTheme& theme, int skinStyle = 1, QWidget* parent = nullptr);

    void SetIcon(const QIcon& icon);
    void SetBitmap(const QPixmap& bitmap);
    // Caption alignment: Qt::AlignLeft, Qt::AlignRight or centred (default).
    void SetTextAlignment(Qt::Alignment alignment);
    // A caption that goes on over further lines within the caption's
    // rectangle, as a multi-line button of a template does, instead of
    // ending in an ellipsis.
    void SetWordWrap(bool wrap);
    bool hasHeightForWidth() const override { return m_wordWrap; }
    // The height the wrapped caption needs at the width.
    int heightForWidth(int width) const override;
    // The size the caption and the image need.
    QSize GetIdealSize() const;
    // Which picture a paint would use now.
    State CurrentState() const;
    // How often the skin was prepared for a new size.
    int PreparedBuilds() const { return m_builds; }

    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QSize sizeHint() const override { return GetIdealSize(); }

private:
    const Skin& CurrentSkin() const;
    void PrepareBitmaps();
    QSize ImageSize() const;
    QFont CaptionFont() const;

    const UiTheme& m_theme;
    int m_style;
    std::array<QImage, 4> m_prepared;  // by State, with the key colour made transparent
    QSize m_preparedSize{0, 0};
    int m_builds = 0;
    bool m_hover = false;
    QIcon m_icon;
    QPixmap m_bitmap;
    Qt::Alignment m_textAlignment = Qt::AlignHCenter;
    bool m_wordWrap = false;
};
