/*
 * Draws a skinned push button and tells layouts how large it wants to be. Resizing or painting
 * leads to PrepareBitmaps, which scales one image per state for the current size and keeps the set
 * until the size changes. A paint then only picks the image for CurrentState and lays the focus
 * frame, caption and image over it. The insets of the skin and the result of ImageSize feed both
 * the painting and the size calculations, so a change to one must be carried over to the other.
 */
#include "ui/controls/VadroButton.h"

#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/CtlColor.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QCursor>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

// Filled by position in the table below. The slice edges run top, bottom, left, right, while the
// text and image insets run left, top, right, bottom, so the two groups must not be read in the
// same order.
struct CVadroButton::Skin {
    int bitmapId;
    int frames;
    int top, bottom, left, right;
    int textLeft, textTop, textRight, textBottom;
    int imageLeft, imageTop, imageRight, imageBottom;
};

namespace {

// The constructor clamps the style against this count, so it has to grow together with the table:
// a missing row would compile as a skin of zeros.
constexpr int kSkinCount = 5;

// The picture of each state within the strip (normal, pressed, disabled, hot),
// in the order of CVadroButton::State.
constexpr int kStripPicture[] = {0, 1, 3, 2};

const CVadroButton::Skin* Skins()
{
    static const CVadroButton::Skin skins[kSkinCount] = {
        {25022, 4, 5, 8, 5, 8, 10, 2, 12, 5, 4, 3, 7, 6},
        {25023, 4, 5, 8, 5, 8, 10, 2, 12, 5, 4, 3, 7, 6},
        {25037, 4, 5, 8, 5, 8, 10, 2, 12, 5, 4, 3, 7, 6},
        {25038, 4, 5, 8, 5, 8, 10, 2, 12, 5, 4, 3, 7, 6},
        {25024, 4, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    return skins;
}

// Corners one to one, then centre and edges stretched (nearest pixel, as the
// default stretch mode does).
QImage NineSlice(const QImage& strip, int frame, int frames, QSize size, int t, int b, int l, int r)
{
    // The pictures lie side by side in equal widths, so frames must not be zero.
    const int w = strip.width() / frames;
    const int h = strip.height();
    const int x0 = frame * w;
    const int W = size.width();
    const int H = size.height();
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Source mode copies the pixels with their alpha as they are, instead of blending them with
    // the transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    auto copy = [&](QRect target, QRect source) {
        // A button smaller than its fixed edges leaves a stretched part with no width or height,
        // and that part is skipped.
        if (!target.isEmpty() && !source.isEmpty())
            painter.drawImage(target, strip, source);
    };
    copy(QRect(0, 0, l, t), QRect(x0, 0, l, t));
    copy(QRect(0, H - b, l, b), QRect(x0, h - b, l, b));
    copy(QRect(W - r, 0, r, t), QRect(x0 + w - r, 0, r, t));
    copy(QRect(W - r, H - b, r, b), QRect(x0 + w - r, h - b, r, b));
    // With edges 5, 8, 5, 8, a 21 pixel wide picture and a button of 100 by 30, the 8 source
    // columns between the corners are stretched to 87 and the middle rows to 17.
    copy(QRect(l, t, W - l - r, H - t - b), QRect(x0 + l, t, w - l - r, h - t - b));
    copy(QRect(l, 0, W - l - r, t), QRect(x0 + l, 0, w - l - r, t));
    copy(QRect(l, H - b, W - l - r, b), QRect(x0 + l, h - b, w - l - r, b));
    copy(QRect(0, t, l, H - t - b), QRect(x0, t, l, h - t - b));
    copy(QRect(W - r, t, r, H - t - b), QRect(x0 + w - r, t, r, h - t - b));
    return out;
}

// The key colour becomes transparent, as the masked blit leaves it out.
void MakeKeyTransparent(QImage& image, QRgb key)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is left out of the comparison. It needs exact colours, so it works after
            // scaling only because nearest pixel scaling mixes no neighbours into the key.
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
        }
    }
}

} // namespace

CVadroButton::CVadroButton(const UiTheme& theme, int skinStyle, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_style(std::clamp(skinStyle, 0, kSkinCount - 1))
{
    // Without tracking, move events come only while a mouse button is held, and m_hover is set
    // nowhere else.
    setMouseTracking(true);
    // Qt no longer clears the area before a paint, so paintEvent has to cover the whole client
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const CVadroButton::Skin& CVadroButton::CurrentSkin() const
{
    return Skins()[m_style];
}

void CVadroButton::SetIcon(const QIcon& icon)
{
    m_icon = icon;
    update();
}

void CVadroButton::SetBitmap(const QPixmap& bitmap)
{
    m_bitmap = bitmap;
    update();
}

void CVadroButton::SetTextAlignment(Qt::Alignment alignment)
{
    m_textAlignment = alignment;
    update();
}

void CVadroButton::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    // hasHeightForWidth follows this flag, so a layout has to ask for the size again.
    updateGeometry();
    update();
}

int CVadroButton::heightForWidth(int width) const
{
    const Skin& skin = CurrentSkin();
    // The same width that paintEvent leaves for the caption: with style 1, a width of 120 and a 16
    // pixel icon it is 120 - 10 - 12 - 16 = 82. It may fall below zero on a narrow button, hence
    // the lower bound of 1 in the measurement.
    const int room = width - skin.textLeft - skin.textRight - ImageSize().width();
    const QRect wrapped = QFontMetrics(CaptionFont())
                              .boundingRect(QRect(0, 0, std::max(room, 1), 1 << 16),
                                            static_cast<int>(Qt::TextWordWrap | Qt::TextShowMnemonic), text());
    return skin.textTop + skin.textBottom + wrapped.height();
}

QFont CVadroButton::CaptionFont() const
{
    return testAttribute(Qt::WA_SetFont) ? font() : m_theme.GetFont(0);
}

// An icon takes precedence over a bitmap. A failed size query or a side of zero gives an empty
// size, which the callers treat as having no image.
QSize CVadroButton::ImageSize() const
{
    QSize size(0, 0);
    if (!m_icon.isNull()) {
        if (GetIconSize(m_icon, size) == 0)
            size = QSize(0, 0);
    } else if (!m_bitmap.isNull()) {
        size = m_bitmap.size();
    }
    return size.width() > 0 && size.height() > 0 ? size : QSize(0, 0);
}

void CVadroButton::PrepareBitmaps()
{
    if (size() == m_preparedSize)
        return;
    // Recorded before the early returns, so a strip that cannot be loaded is not tried again at
    // each paint, only after the next change of size. The images stay null until then and
    // paintEvent leaves the skin out.
    m_preparedSize = size();
    m_prepared = {};
    if (m_preparedSize.isEmpty())
        return; // nothing to draw, and nothing to draw on
    const Skin& skin = CurrentSkin();
    const QImage strip(QStringLiteral(":/bitmaps/%1.png").arg(skin.bitmapId));
    if (strip.isNull())
        return;
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = m_theme.GetColor(87).rgb();
    ++m_builds;
    for (int state = 0; state < 4; ++state) {
        QImage image = NineSlice(source, kStripPicture[state], skin.frames, m_preparedSize, skin.top, skin.bottom,
                                 skin.left, skin.right);
        MakeKeyTransparent(image, key);
        m_prepared[static_cast<std::size_t>(state)] = std::move(image);
    }
}

CVadroButton::State CVadroButton::CurrentState() const
{
    // Down is tested before disabled, so a button that is held down shows the pressed picture in
    // either case.
    if (isDown())
        return Pressed;
    if (!isEnabled())
        return Disabled;
    // The flag alone could be stale when the pointer has gone without a leave event, so the real
    // cursor position must agree.
    if (m_hover && rect().contains(mapFromGlobal(QCursor::pos())))
        return Hot;
    return Normal;
}

void CVadroButton::paintEvent(QPaintEvent*)
{
    PrepareBitmaps();
    const Skin& skin = CurrentSkin();
    const QRect client = rect();
    QPainter painter(this);
    // The plain fill gives every pixel a base colour, whatever the brush that follows leaves
    // uncovered. The transparent parts of the skin show these two fills.
    painter.fillRect(client, palette().color(QPalette::Button));
    painter.fillRect(client, ButtonBackgroundBrush(*this));

    const QImage& picture = m_prepared[static_cast<std::size_t>(CurrentState())];
    if (!picture.isNull() && picture.size() == client.size())
        painter.drawImage(0, 0, picture);

    if (hasFocus()) {
        const int right = m_style == 3 ? client.width() : client.width() - 2;
        QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        dotted.setCosmetic(true);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // The outline of drawRect runs one pixel beyond the rectangle's last pixel. For a button
        // of 100 by 30 in a style other than 3, it ends at x 98 and y 28, one pixel inside the
        // border.
        painter.drawRect(QRect(QPoint(1, 1), QPoint(right - 1, client.height() - 3)));
    }

    const QSize image = ImageSize();
    const QString caption = text();
    if (!caption.isEmpty()) {
        QRect textRect = client.adjusted(skin.textLeft, skin.textTop, -skin.textRight, -skin.textBottom);
        // The image stands at the right when there is a caption, so its width is taken from that
        // side.
        textRect.setRight(textRect.right() - image.width());
        painter.setFont(CaptionFont());
        painter.setPen(isEnabled() ? m_theme.GetColor(23) : palette().color(QPalette::Disabled, QPalette::Text));
        // "&" marks the keyboard mnemonic, as on every other button: underline
        // the letter rather than paint the ampersand.
        if (m_wordWrap) {
            painter.drawText(textRect,
                             static_cast<int>(m_textAlignment | Qt::AlignVCenter | Qt::TextWordWrap |
                                              Qt::TextShowMnemonic),
                             caption);
        } else {
            const QString shown =
                painter.fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width(), Qt::TextShowMnemonic);
            painter.drawText(textRect,
                             static_cast<int>(m_textAlignment | Qt::AlignVCenter | Qt::TextSingleLine |
                                              Qt::TextShowMnemonic),
                             shown);
        }
    }

    if (!image.isEmpty()) {
        int x = 0;
        int y = 0;
        const int right = client.width();
        const int bottom = client.height();
        if (caption.isEmpty()) {
            // Centred between the insets: a 16 pixel image in style 1 on a 100 pixel button starts
            // at 4 + 89 / 2 - 8 = 40. Beside a caption it would start at 100 - 7 - 16 = 77.
            x = skin.imageLeft + ((right - skin.imageRight) - skin.imageLeft) / 2 - image.width() / 2;
            y = skin.imageTop + ((bottom - skin.imageBottom) - skin.imageTop) / 2 - image.height() / 2;
        } else {
            x = right - skin.imageRight - image.width();
            y = skin.imageTop;
        }
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // Wrapping the bitmap in an icon lets Qt derive its disabled look, so both kinds of image
        // take the same path.
        const QIcon shown = m_icon.isNull() ? QIcon(m_bitmap) : m_icon;
        painter.drawPixmap(x, y, shown.pixmap(image, 1.0, mode));
    }
}

void CVadroButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    PrepareBitmaps();
}

void CVadroButton::mouseMoveEvent(QMouseEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::mouseMoveEvent(event);
}

void CVadroButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CVadroButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

QSize CVadroButton::GetIdealSize() const
{
    const Skin& skin = CurrentSkin();
    const QString caption = text();
    const QSize image = ImageSize();
    QSize ideal(0, 0);
    if (!caption.isEmpty()) {
        const QSize textSize = QFontMetrics(CaptionFont()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
        ideal = QSize(skin.textLeft + skin.textRight + textSize.width(),
                      skin.textTop + skin.textBottom + textSize.height());
    }
    if (!image.isEmpty()) {
        if (caption.isEmpty())
            ideal = QSize(skin.imageLeft + skin.imageRight + image.width(),
                          skin.imageTop + skin.imageBottom + image.height());
        else
            ideal.rwidth() += skin.imageLeft + image.width();
    }
    return ideal;
}

bool CVadroButton::OnWinMgr(int id, LayoutNotify& notify)
{
    // Queries for other controls and other notifications are declined with notify untouched.
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    const Skin& skin = CurrentSkin();
    const QSize ideal = GetIdealSize();
    notify.sizeInfo.desiredWidth = ideal.width();
    notify.sizeInfo.desiredHeight = ideal.height();
    // The minimum ignores the caption and the real image: style 1 gives 27 by 25.
    notify.sizeInfo.minWidth = skin.imageLeft + skin.imageRight + 16;
    notify.sizeInfo.minHeight = skin.imageTop + skin.imageBottom + 16;
    return true;
}
