#pragma once

#include <span>
#include <string>

// Zoom values are in tenths of a percent (1000 is 100 %); -1 fits the window.
inline constexpr int kZoomFit = -1;
inline constexpr int kZoomActualSize = 1000;

// The 29 zoom steps, smallest first.
std::span<const int> ViewerZoomSteps();
// The step after (in) or before (out) the step nearest to the zoom (the
// first of two equally near); the zoom itself when that is past either end.
int NextViewerZoom(int zoom, bool in);
// "Zoom: n%" for the status bar.
std::string ViewerZoomText(int zoom);
