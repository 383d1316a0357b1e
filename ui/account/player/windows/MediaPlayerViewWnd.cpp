/*
 * Shows the graph's video, or a line of text when there is no picture. Frames arrive in
 * OnVideoFrame on the renderer's thread, are converted there, stored under m_frameLock, and
 * announced by a message to the window's thread. That thread paints the newest frame, so frames
 * that come faster than paints replace each other. SetVideoWindow joins the view to the renderer
 * and must part them before the view goes.
 */
#include "ui/account/player/windows/MediaPlayerViewWnd.h"

#include "platform/com/ComPtr.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/controls/UiTheme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

std::uint8_t Clamp(int value)
{
    // Needed because a sample may lie outside the studio range: a luma of 255 without colour comes
    // to 278 and is held at 255.
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// A frame as a picture: RGB32 rows come bottom-up, 4:2:0 planes are turned
// into RGB (BT.601, studio range).
QImage ToImage(const VideoFrame& frame)
{
    const int width = frame.width;
    const int height = frame.height;
    // Unusable input gives a null image, which makes paintEvent fall back to the text.
    if (width <= 0 || height <= 0 || !frame.data)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (frame.subtype == MEDIASUBTYPE_RGB32) {
        if (frame.length < width * height * 4)
            return {};
        // Source rows are read from the last to the first: with a height of 3, row 0 of the
        // picture comes from row 2 of the data.
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), frame.data + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4,
                        static_cast<std::size_t>(width) * 4);
        return image;
    }
    // Odd sizes round up, so the last column and row have colour too: a 5 by 3 frame has planes of
    // 3 by 2 and needs 15 + 12 = 27 bytes.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    if (frame.length < width * height + 2 * chromaWidth * chromaHeight)
        return {};
    const BYTE* yPlane = frame.data;
    const BYTE* uPlane = yPlane + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const BYTE* vPlane = uPlane + static_cast<std::size_t>(chromaWidth) * static_cast<std::size_t>(chromaHeight);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Fixed point with factors times 256: the 128 rounds and the shift divides. A grey
            // luma of 16 gives 0, and 235 gives 65390 >> 8 = 255.
            const int c = 298 * (yPlane[y * width + x] - 16);
            const int d = uPlane[(y / 2) * chromaWidth + x / 2] - 128;
            const int e = vPlane[(y / 2) * chromaWidth + x / 2] - 128;
            line[x] = qRgb(Clamp((c + 409 * e + 128) >> 8), Clamp((c - 100 * d - 208 * e + 128) >> 8),
                           Clamp((c + 516 * d + 128) >> 8));
        }
    }
    return image;
}

} // namespace

CMediaPlayerViewWnd::CMediaPlayerViewWnd(const UiTheme& theme, CMediaPlayerWnd& player, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_player(player)
{
    // Without tracking, moves with no button down would not arrive, and the player could not bring
    // its bar back in full screen.
    setMouseTracking(true);
    setAutoFillBackground(false);
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message&) {
        // Cleared before the paint is asked for, so a frame that comes from now on posts its own
        // message.
        m_paintAsked = false;
        update();
    });
}

CMediaPlayerViewWnd::~CMediaPlayerViewWnd()
{
    // Takes the sink away from the renderer, which would otherwise go on calling a view that is
    // gone.
    SetVideoWindow(nullptr);
}

void CMediaPlayerViewWnd::SetVideoWindow(IVideoWindow* window)
{
    if (window == m_videoWindow)
        return;
    // The renderer stops handing frames before the window is let go of.
    if (m_videoWindow) {
        ComPtr<IVideoFrameSinkHost> host;
        if (SUCCEEDED(m_videoWindow->QueryInterface(IID_IVideoFrameSinkHost, host.OutVoid())))
            (void)host->SetFrameSink(nullptr);
    }
    m_videoWindow = window;
    if (m_videoWindow) {
        ComPtr<IVideoFrameSinkHost> host;
        if (SUCCEEDED(m_videoWindow->QueryInterface(IID_IVideoFrameSinkHost, host.OutVoid())))
            (void)host->SetFrameSink(this);
    } else {
        // Only the change to no window drops the picture; from one window to the next the old
        // frame stays until a new one comes.
        const std::lock_guard lock(m_frameLock);
        m_frame = QImage();
    }
    update();
}

void CMediaPlayerViewWnd::ShowVideo(bool show)
{
    // paintEvent asks the video window whether it is visible, so this is set before the repaint.
    if (m_videoWindow)
        (void)m_videoWindow->put_Visible(show ? OATRUE : OAFALSE);
    update();
}

void CMediaPlayerViewWnd::SetViewText(const QString& text)
{
    m_text = text;
    update();
}

QImage CMediaPlayerViewWnd::LastFrame() const
{
    const std::lock_guard lock(m_frameLock);
    // QImage shares its data, so the copy is cheap and the caller can draw it without holding the
    // lock.
    return m_frame;
}

void CMediaPlayerViewWnd::OnVideoFrame(const VideoFrame& frame)
{
    // Converted before the lock is taken, so a paint does not wait for the conversion. Below, the
    // exchange lets one message stand for a burst of frames, and a failed post clears the flag so
    // that the next frame tries again.
    QImage image = ToImage(frame);
    {
        const std::lock_guard lock(m_frameLock);
        m_frame = std::move(image);
    }
    // Painted on the window's thread.
    if (!m_paintAsked.exchange(true) && !m_window->Post(platform::Message{}))
        m_paintAsked = false;
}

void CMediaPlayerViewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.GetBrush(3));
    LONG visible = OAFALSE;
    const QImage frame = LastFrame();
    if (m_videoWindow && SUCCEEDED(m_videoWindow->get_Visible(&visible)) && visible != OAFALSE && !frame.isNull()) {
        LONG left = 0;
        LONG top = 0;
        LONG width = 0;
        LONG height = 0;
        (void)m_videoWindow->GetWindowPosition(&left, &top, &width, &height);
        // The frame is scaled to the place that the player's FitVideo gave the video window.
        painter.drawImage(QRect(left, top, width, height), frame);
        return;
    }
    painter.setFont(m_theme.GetFont(4));
    painter.setPen(m_theme.GetColor(4));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void CMediaPlayerViewWnd::mouseMoveEvent(QMouseEvent* event)
{
    m_player.OnFullScreenMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CMediaPlayerViewWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_player.ToggleFullScreen();
    QWidget::mouseDoubleClickEvent(event);
}
