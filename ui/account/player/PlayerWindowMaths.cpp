/*
 * Computes the player window's minimum size, the video's rectangle within its area and the
 * window's placement for a new video. Nothing is stored between calls. MinSize comes before
 * ResizeForVideo, which adds the video's size to that minimum, and both zoom calculations take
 * their factor from ZoomFactor.
 */
#include "ui/account/player/PlayerWindowMaths.h"

#include <algorithm>

namespace player_maths {

Size MinSize(const MinSizeInput& input, const FrameMetrics& metrics)
{
    Size size{kMinPlayerWidth, input.controlBarHeight};
    // The advertisement's width replaces the content width before the frame is added: with a frame
    // of 4, 450 becomes 462 and 500 becomes 512.
    if (input.advertisementShowing && input.advertisementWidth >= kMinPlayerWidth)
        size.width = input.advertisementWidth;
    if (!input.fullScreen) {
        size.width += 2 * metrics.frame + 4;
        size.height += metrics.caption + metrics.menu + 2 * metrics.frame + 4;
    }
    if (input.advertisementExpected)
        size.height += kSponsorBarHeight;
    return size;
}

double ZoomFactor(int zoomState)
{
    switch (zoomState) {
    case 0: return 0.5;
    case 2: return 2.0;
    default: return 1.0;
    }
}

Size Zoomed(Size video, int zoomState)
{
    const double zoom = ZoomFactor(zoomState);
    // Adding 0.5 before the cast rounds to nearest: 321 at 50 % gives 161.
    return {static_cast<int>(video.width * zoom + 0.5), static_cast<int>(video.height * zoom + 0.5)};
}

Rect FitVideo(Size area, Size video, bool fullScreen, bool fit, int zoomState)
{
    if (video.width <= 0 || video.height <= 0)
        return {};
    // The smaller ratio keeps the whole video visible. A 400x200 video in 800x600 has ratios 2 and
    // 3, so it fills 800x400 at top 100; capped at 100 % it stays 400x200 at (200, 200).
    double scale = std::min(static_cast<double>(area.width) / video.width,
                            static_cast<double>(area.height) / video.height);
    if (!fullScreen && !fit)
        scale = std::min(scale, ZoomFactor(zoomState));
    const int width = static_cast<int>(video.width * scale + 0.5);
    const int height = static_cast<int>(video.height * scale + 0.5);
    const int left = (area.width - width) / 2;
    const int top = (area.height - height) / 2;
    return {left, top, left + width, top + height};
}

Rect CentreIn(const Rect& area, Size size)
{
    // Adding the area's own origin keeps this right for a screen that does not start at 0.
    const int left = area.left + (area.Width() - size.width) / 2;
    const int top = area.top + (area.Height() - size.height) / 2;
    return {left, top, left + size.width, top + size.height};
}

Placement ResizeForVideo(Size video, Size minimum, const Rect& screen, const Rect& current)
{
    // The minimum already holds kMinPlayerWidth of content, so only the excess is added: a 640
    // wide video widens it by 190.
    Size size{minimum.width + std::max(video.width - kMinPlayerWidth, 0), minimum.height + video.height};
    const bool narrow = screen.Width() < size.width;
    const bool low = screen.Height() < size.height;
    // The rectangle is left empty here, so the caller must check maximise first.
    if (narrow && low)
        return {true, {}};
    if (narrow)
        size.width = screen.Width();
    if (low)
        size.height = screen.Height();
    Rect window{current.left, current.top, current.left + size.width, current.top + size.height};
    // The window keeps its top left corner unless it would pass the screen's right or bottom edge.
    if (window.right > screen.right || window.bottom > screen.bottom)
        window = CentreIn(screen, size);
    return {false, window};
}

} // namespace player_maths
