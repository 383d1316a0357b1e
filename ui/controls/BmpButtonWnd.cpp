/*
 * Keeps picture lists for three visual states and composes the one on show over the background
 * colour. Mouse events set m_visualState and call Render, which picks the state's selected
 * picture, from the normal or the disabled list, and hands the finished canvas to the base class.
 * Pictures can be added at any time, but adding or tinting them does not render; the owner calls
 * Refresh to see the change.
 */
#include "ui/controls/BmpButtonWnd.h"

#include "platform/image/AlphaFilters.h"
#include "platform/image/Resample.h"
#include "ui/controls/PLFilterColorize.h"
#include "ui/controls/PLFilterFillColor.h"
#include "ui/controls/UiTheme.h"

#include <QMouseEvent>

// Converting to ARGB32 gives four bytes per pixel whatever the file's format. A failed transfer
// clears the bitmap, so callers need only test IsEmpty.
Bitmap32 LoadArtBitmap(int bitmapId)
{
    const QImage image = QImage(QStringLiteral(":/bitmaps/%1.png").arg(bitmapId)).convertToFormat(QImage::Format_ARGB32);
    Bitmap32 bitmap;
    if (!image.isNull() &&
        !bitmap.CreateFromBuffer(image.constBits(), static_cast<std::size_t>(image.sizeInBytes()), image.width(),
                                 image.height(), static_cast<std::size_t>(image.bytesPerLine())))
        bitmap.Clear();
    return bitmap;
}

CBmpButtonWnd::CBmpButtonWnd(const UiTheme& theme, const QColor& background, QWidget* parent)
    : CPLBmpWnd(background, false, parent), m_theme(theme),
      m_background(background),
      m_hitTest([](const QRect& client, const QPoint& p) { return client.contains(p); })
{
    // Without tracking, Qt sends moves only while a button is held, and the hover state would
    // never show.
    setMouseTracking(true);
}

bool CBmpButtonWnd::LoadStateImage(int state, int bitmapId, unsigned* index)
{
    Bitmap32 picture = LoadArtBitmap(bitmapId);
    if (picture.IsEmpty())
        return false;
    CornerColorKey(picture, kMajorityCorner, 0);
    // Set before AddStateImage, so that the picture handed on already carries the alpha flag.
    picture.SetHasAlpha(true);
    return AddStateImage(state, picture, index);
}

// Both lists grow together, so one index finds a picture and its disabled look. The index handed
// back is the place in this state's list: 0 for the first picture, 1 for the second.
bool CBmpButtonWnd::AddStateImage(int state, const Bitmap32& picture, unsigned* index)
{
    if (state < 0 || state >= kStateCount || picture.IsEmpty())
        return false;
    StateImages& images = m_states[static_cast<std::size_t>(state)];
    Bitmap32 disabled;
    TintBitmapCopy(m_theme.GetColor(90), picture, disabled);
    images.normal.push_back(picture);
    images.disabled.push_back(std::move(disabled));
    if (index != nullptr)
        *index = static_cast<unsigned>(images.normal.size() - 1);
    return true;
}

bool CBmpButtonWnd::SelectImage(int state, unsigned index)
{
    if (state < 0 || state >= kStateCount)
        return false;
    StateImages& images = m_states[static_cast<std::size_t>(state)];
    if (index == images.index)
        return true;
    if (index >= images.normal.size())
        return false;
    images.index = index;
    // Another state's choice is just stored; Render picks it up when that state comes on show.
    if (m_visualState == state)
        Render();
    return true;
}

bool CBmpButtonWnd::TintStateImage(int state, const QColor& colour, unsigned index)
{
    if (state < 0 || state >= kStateCount || index >= m_states[static_cast<std::size_t>(state)].normal.size())
        return false;
    TintBitmap(colour, m_states[static_cast<std::size_t>(state)].normal[index]);
    return true;
}

// Drops the pictures and sets each state's index back to 0. Nothing is rendered, so the last
// composed picture stays until the next Render.
void CBmpButtonWnd::ClearImages()
{
    for (StateImages& images : m_states)
        images = StateImages{};
}

void CBmpButtonWnd::SetToggle(bool toggle)
{
    m_toggle = toggle;
    if (!toggle)
        m_checked = false;
}

void CBmpButtonWnd::SetCheck(bool checked)
{
    m_checked = checked;
    m_visualState = checked ? 2 : 0;
    Render();
}

void CBmpButtonWnd::ToggleCheck()
{
    SetCheck(!m_checked);
}

void CBmpButtonWnd::Render()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    Bitmap32 canvas;
    if (!canvas.Create(w, h))
        return;
    // Rebuilding the colour from red, green and blue drops its alpha, so the fill colour is
    // opaque.
    PLFilterFillColor(QColor(m_background.red(), m_background.green(), m_background.blue())).ApplyInPlace(canvas);

    // Until the owner has given a picture for this state, only the
    // background shows.
    const StateImages& images = m_states[static_cast<std::size_t>(m_visualState)];
    const std::vector<Bitmap32>& list = isEnabled() ? images.normal : images.disabled;
    if (images.index < list.size()) {
        const Bitmap32& source = list[images.index];
        // A picture of the exact size is laid on directly; any other is stretched to the whole
        // control, without keeping its proportions.
        if (source.Width() == w && source.Height() == h) {
            AlphaOverlay(canvas, source, 0, 0);
        } else {
            Bitmap32 scaled;
            if (scaled.Assign(ResizeBilinear32(source.View(), w, h), w, h))
                AlphaOverlay(canvas, scaled, 0, 0);
        }
    }
    if (SetBitmap(canvas, static_cast<unsigned>(w), static_cast<unsigned>(h), false))
        update();
}

void CBmpButtonWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && Hit(event->position().toPoint())) {
        m_pressed = true;
        m_visualState = 2;
        Render();
    }
    CPLBmpWnd::mousePressEvent(event);
}

void CBmpButtonWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CPLBmpWnd::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (Hit(event->position().toPoint())) {
        // The new check and visual state are in place before Clicked goes out, so a handler can
        // read GetCheck. An unchecked toggle ends at 1, not 0, because the pointer is still over
        // the button.
        if (m_toggle) {
            m_checked = !m_checked;
            m_visualState = m_checked ? 2 : 1;
        } else {
            m_visualState = 1;
        }
        Render();
        emit Clicked();
    } else {
        m_visualState = 0;
        Render();
    }
    CPLBmpWnd::mouseReleaseEvent(event);
}

void CBmpButtonWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (Hit(event->position().toPoint()))
        m_visualState = m_pressed || (m_toggle && m_checked) ? 2 : 1;
    else
        m_visualState = 0;
    Render();
    CPLBmpWnd::mouseMoveEvent(event);
}

void CBmpButtonWnd::leaveEvent(QEvent* event)
{
    // A checked toggle goes back to 2 and keeps its pressed look; any other button goes back to 0.
    m_visualState = RestingState();
    Render();
    CPLBmpWnd::leaveEvent(event);
}

void CBmpButtonWnd::resizeEvent(QResizeEvent* event)
{
    CPLBmpWnd::resizeEvent(event);
    Render();
}

void CBmpButtonWnd::changeEvent(QEvent* event)
{
    CPLBmpWnd::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        Render();
}
