#pragma once

// The media player window's sizes: its minimum, where the video goes in its
// area, and how the window is sized for a video. Pure arithmetic over the
// numbers the window hands in.
namespace player_maths {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The frame's system metrics: the sizing border (its vertical measure, used
// for both directions), the caption and the menu bar.
struct FrameMetrics {
    int frame = 4;
    int caption = 23;
    int menu = 20;
};

inline constexpr int kMinPlayerWidth = 450;
inline constexpr int kSponsorBarHeight = 30;
// The area a contact's item is sized for while its advertisement loads.
inline constexpr Size kAdvertisementArea{400, 300};

// What the minimum size depends on.
struct MinSizeInput {
    int controlBarHeight = 0;
    bool fullScreen = false;
    bool advertisementExpected = false;
    bool advertisementShowing = false;
    int advertisementWidth = 0;
};
Size MinSize(const MinSizeInput& input, const FrameMetrics& metrics);

// Zoom states 0, 1, 2: 50 %, 100 %, 200 %.
double ZoomFactor(int zoomState);
// The video's size at the zoom, rounded.
Size Zoomed(Size video, int zoomState);

// Where the video window goes in an area: scaled to fit and centred; out of
// full screen and without fitting never above the zoom factor.
Rect FitVideo(Size area, Size video, bool fullScreen, bool fit, int zoomState);

// The window's placement for a video of this size.
struct Placement {
    bool maximise = false;
    Rect window;
};
// `minimum` from MinSize; `screen` the area without the taskbar; `current`
// the window's rectangle now.
Placement ResizeForVideo(Size video, Size minimum, const Rect& screen, const Rect& current);

// Where a window of this size is centred in the area.
Rect CentreIn(const Rect& area, Size size);

} // namespace player_maths
