#pragma once

#include "platform/dshow/Interfaces.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

class CMediaPlayerWnd;
class UiTheme;
namespace platform {
class QtMessageTarget;
}

// The media player's view (child 59649): the video window's surface, the
// text shown when there is no picture (the theme's view font and colours). The
// graph's video renderer hands its frames here on its own thread; they are
// painted where the video window is placed.
class CMediaPlayerViewWnd : public QWidget, public platform::IVideoFrameSink {
public:
    CMediaPlayerViewWnd(const UiTheme& theme, CMediaPlayerWnd& player, QWidget* parent);
    ~CMediaPlayerViewWnd() override;

    // The graph's video window (not owned; null: none). The view takes its
    // renderer's frames while it keeps it.
    void SetVideoWindow(platform::IVideoWindow* window);
    void ShowVideo(bool show);
    void SetViewText(const QString& text);
    // The last frame shown, for checks; null before the first.
    QImage LastFrame() const;

    void OnVideoFrame(const platform::VideoFrame& frame) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const UiTheme& m_theme;
    CMediaPlayerWnd& m_player;
    platform::IVideoWindow* m_videoWindow = nullptr;
    QString m_text;
    mutable std::mutex m_frameLock; // the frame comes on the renderer's thread
    QImage m_frame;
    // A new frame asks for a paint through the window's own queue, once
    // until the paint is asked for.
    std::shared_ptr<platform::QtMessageTarget> m_window;
    std::atomic<bool> m_paintAsked{false};
};
