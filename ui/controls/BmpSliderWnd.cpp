/*
 * Composes a slider from eight pictures and turns pointer positions into values. Pictures, a range
 * and a position inside it are all needed before Render draws anything. SetPos and TrackTo both
 * store m_position and call Render, which works out the filled length and the thumb's place from
 * it; only TrackTo emits ThumbTrack. A left press grabs the mouse, and while the grab lasts moves
 * go to TrackTo and Render picks the dragging thumb.
 */
#include "ui/controls/BmpSliderWnd.h"

#include "platform/image/AlphaFilters.h"
#include "platform/image/Resample.h"
#include "ui/controls/BmpButtonWnd.h"
#include "ui/controls/PLFilterColorize.h"
#include "ui/controls/PLFilterFillColor.h"
#include "ui/controls/UiTheme.h"

#include <QMouseEvent>

#include <cstdint>

namespace {

// The alpha flag is saved and set again, because Assign gives the bitmap new contents. An
// unchanged size returns early and skips the resampling.
[[nodiscard]] bool Resize(Bitmap32& bitmap, int width, int height)
{
    if (bitmap.Width() == width && bitmap.Height() == height)
        return true;
    const bool hasAlpha = bitmap.HasAlpha();
    if (width <= 0 || height <= 0 || !bitmap.Assign(ResizeBilinear32(bitmap.View(), width, height), width, height))
        return false;
    bitmap.SetHasAlpha(hasAlpha);
    return true;
}

// Scales a pair to height, the first's shape deciding both widths.
[[nodiscard]] bool ScalePair(Bitmap32& first, Bitmap32& second, int height)
{
    if (first.IsEmpty() || second.IsEmpty() || first.Height() == 0)
        return false;
    // The 0.5 rounds to the nearest pixel: a first picture 21 wide and 40 high, scaled to height
    // 30, gives 15.75 + 0.5, cut to 16. The second is forced to the same size, so swapping the two
    // never shifts the layout.
    const int width = static_cast<int>(static_cast<double>(height) / first.Height() * first.Width() + 0.5);
    return Resize(first, width, height) && Resize(second, width, height);
}

} // namespace

CBmpSliderWnd::CBmpSliderWnd(const UiTheme& theme, const QColor& background, QWidget* parent)
    : CPLBmpWnd(background, false, parent), m_theme(theme), m_background(background)
{
    setCursor(Qt::PointingHandCursor);
}

bool CBmpSliderWnd::LoadImages(int thumbHeight, int trackInset, const std::array<int, kPieceCount>& bitmapIds)
{
    m_inset = 0;
    std::array<Bitmap32, kPieceCount> pieces;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i] = LoadArtBitmap(bitmapIds[i]);
        if (pieces[i].IsEmpty())
            return false;
        CornerColorKey(pieces[i], kMajorityCorner, 0);
        pieces[i].SetHasAlpha(true);
    }
    return SetImages(thumbHeight, trackInset, std::move(pieces));
}

bool CBmpSliderWnd::SetImages(int thumbHeight, int trackInset, std::array<Bitmap32, kPieceCount> pieces)
{
    // A thumb height of 20 with an inset of 3 leaves 14 for the track, which Render draws 3 below
    // the top.
    const int trackHeight = thumbHeight - 2 * trackInset;
    // The pieces are scaled in the by-value parameter, so a failure here leaves the pictures in
    // use untouched.
    if (!ScalePair(pieces[ThumbNormal], pieces[ThumbDragging], thumbHeight) ||
        !ScalePair(pieces[LeftCapEmpty], pieces[LeftCapFilled], trackHeight) ||
        !ScalePair(pieces[TrackEmpty], pieces[TrackFilled], trackHeight) ||
        !ScalePair(pieces[RightCapEmpty], pieces[RightCapFull], trackHeight))
        return false;
    m_pieces = std::move(pieces);
    const QColor grey = m_theme.GetColor(91);
    // The disabled copies are made now, from the untinted pieces; the later Colorize calls change
    // only the enabled set.
    for (std::size_t i = 0; i < m_pieces.size(); ++i)
        ColorizeBitmapCopy(grey, m_pieces[i], m_disabled[i]);
    m_inset = trackInset;
    m_loaded = true;
    return true;
}

bool CBmpSliderWnd::SetRange(int minimum, int maximum)
{
    if (minimum >= maximum)
        return false;
    m_minimum = minimum;
    m_maximum = maximum;
    return true;
}

bool CBmpSliderWnd::SetPos(int position)
{
    if (position < m_minimum || position > m_maximum)
        return false;
    // m_position starts at INT_MAX, outside any usual range, so the first accepted position
    // normally counts as a change and renders.
    if (position != m_position) {
        m_position = position;
        Render();
    }
    return true;
}

void CBmpSliderWnd::ColorizeThumb(const QColor& colour)
{
    ColorizeBitmap(colour, m_pieces[ThumbNormal]);
}

void CBmpSliderWnd::ColorizeEmptyTrack(const QColor& colour)
{
    ColorizeBitmap(colour, m_pieces[TrackEmpty]);
}

void CBmpSliderWnd::ColorizeEmptyRightCap(const QColor& colour)
{
    ColorizeBitmap(colour, m_pieces[RightCapEmpty]);
}

// The reference points into a member array, so a caller that wants to resize the piece must copy
// it first.
const Bitmap32& CBmpSliderWnd::PieceFor(Piece piece) const
{
    return (isEnabled() ? m_pieces : m_disabled)[static_cast<std::size_t>(piece)];
}

void CBmpSliderWnd::Render()
{
    const int w = width();
    const int h = height();
    const int leftWidth = m_pieces[LeftCapEmpty].Width();
    const int rightWidth = m_pieces[RightCapEmpty].Width();
    // The caps must leave at least one pixel of track between them. Equal limits are refused
    // because the fraction below divides by their difference.
    if (!m_loaded || m_minimum == m_maximum || m_position < m_minimum || m_position > m_maximum || w <= 0 ||
        h <= 0 || w <= leftWidth + rightWidth)
        return;
    const int t = w - rightWidth - leftWidth;
    // Worked through: width 200 with caps of 10 gives t = 180. Position 25 in 0 to 100 gives f =
    // 0.25 and filled = 45. A thumb 24 wide goes to 0.25 * 176 = 44, so it stays inside the
    // control at both ends. The subtraction is done in double, as the difference of two ints may
    // not fit an int.
    const double f = (static_cast<double>(m_position) - m_minimum) / (static_cast<double>(m_maximum) - m_minimum);
    const int filled = static_cast<int>(f * t + 0.5);
    const int thumbX = static_cast<int>(f * (w - m_pieces[ThumbNormal].Width()) + 0.5);
    const int enabled = isEnabled() ? 1 : 0;
    if (enabled == m_lastEnabled && filled == m_lastFilled && w == m_lastWidth && h == m_lastHeight)
        return;
    m_lastEnabled = enabled;
    m_lastFilled = filled;
    m_lastWidth = w;
    m_lastHeight = h;

    Bitmap32 canvas;
    if (!canvas.Create(w, h))
        return;
    PLFilterFillColor(QColor(m_background.red(), m_background.green(), m_background.blue())).ApplyInPlace(canvas);
    // The left cap follows the rounded length, not the position: at position 2 of 0 to 1000 with t
    // = 180, filled is 0 and the cap stays empty.
    AlphaOverlay(canvas, PieceFor(filled > 0 ? LeftCapFilled : LeftCapEmpty), 0, m_inset);
    const auto stretched = [this](Piece piece, int length) {
        Bitmap32 copy = PieceFor(piece);
        if (!Resize(copy, length, copy.Height()))
            copy.Clear();
        return copy;
    };
    // The two track parts add up to t. A part of length 0 is skipped, since Resize refuses it.
    if (filled > 0)
        AlphaOverlay(canvas, stretched(TrackFilled, filled), leftWidth, m_inset);
    if (filled < t)
        AlphaOverlay(canvas, stretched(TrackEmpty, t - filled), leftWidth + filled, m_inset);
    AlphaOverlay(canvas, PieceFor(filled == t ? RightCapFull : RightCapEmpty), leftWidth + t, m_inset);
    AlphaOverlay(canvas, PieceFor(HasMouseCapture(*this) ? ThumbDragging : ThumbNormal), thumbX, 0);
    if (SetBitmap(canvas, static_cast<unsigned>(w), static_cast<unsigned>(h), false))
        update();
}

void CBmpSliderWnd::TrackTo(int pointerX)
{
    const int leftWidth = m_pieces[LeftCapEmpty].Width();
    const int t = width() - m_pieces[RightCapEmpty].Width() - leftWidth;
    if (t <= 0)
        return;
    // Pointers over the caps or outside the control count as the nearest end of the track, so a
    // drag can always reach both limits.
    const int x = std::clamp(pointerX - leftWidth, 0, t);
    // 64-bit: a wide range times the offset would overflow an int.
    const std::int64_t span = static_cast<std::int64_t>(m_maximum) - m_minimum;
    // The offset is rounded before the minimum is added, so negative ranges round the same way: in
    // -50 to 50 with t = 180, x = 45 gives 25.5, cut to 25, and so -25.
    const auto position = static_cast<int>(m_minimum + static_cast<std::int64_t>(
                                                           static_cast<double>(span) * x / t + 0.5));
    if (position >= m_minimum && position <= m_maximum && position != m_position) {
        m_position = position;
        Render();
    }
    // Sent for every tracked event, even when the position has not changed.
    emit ThumbTrack(position);
}

void CBmpSliderWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Grabbed before TrackTo, so that a rendering made there already shows the dragging thumb.
        // The grab also keeps moves coming when the pointer leaves the slider.
        grabMouse();
        TrackTo(event->position().toPoint().x());
    }
    CPLBmpWnd::mousePressEvent(event);
}

void CBmpSliderWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (HasMouseCapture(*this))
        TrackTo(event->position().toPoint().x());
    CPLBmpWnd::mouseMoveEvent(event);
}

void CBmpSliderWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (HasMouseCapture(*this))
            releaseMouse();
        Render();
        emit EndScroll();
    }
    CPLBmpWnd::mouseReleaseEvent(event);
}

void CBmpSliderWnd::hideEvent(QHideEvent* event)
{
    // A hidden window would keep the mouse to itself.
    if (HasMouseCapture(*this))
        releaseMouse();
    CPLBmpWnd::hideEvent(event);
}

void CBmpSliderWnd::resizeEvent(QResizeEvent* event)
{
    CPLBmpWnd::resizeEvent(event);
    Render();
}

void CBmpSliderWnd::changeEvent(QEvent* event)
{
    // The base call comes first; Render then reads isEnabled to choose the set of pieces, and a
    // changed enabled state gets past its early return.
    CPLBmpWnd::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        Render();
}

bool HasMouseCapture(const QWidget& window)
{
    return QWidget::mouseGrabber() == &window;
}
