#pragma once

#include "platform/image/Bitmap32.h"

// Pixel filters over 32-bit bitmaps. Each answers false, leaving its output
// empty, for an empty source or a size it cannot make.

// Turns clockwise by quarter turns (1, 2 or 3; 0 copies).
[[nodiscard]] bool RotateQuarterTurns(const Bitmap32& source, int quarters, Bitmap32& turned);
// Resizes to width by height (copies when the size is the same).
[[nodiscard]] bool ResizeBilinear(const Bitmap32& source, int width, int height, Bitmap32& resized);
// Brings the picture within a box of maxWidth by maxHeight (a side of 0 or
// less is unbounded), in place, its proportions kept and each side at least
// 1: halved while both sides stay above the box, as a JPEG is scaled in its
// transform, so that the resampling after reads a few pixels a pixel, not
// thousands. A picture inside the box stays as it is.
[[nodiscard]] bool FitWithinBox(Bitmap32& picture, int maxWidth, int maxHeight);
[[nodiscard]] bool ResizeGaussian(const Bitmap32& source, int width, int height, double radius, Bitmap32& resized);
// The part of the source inside the rectangle, clipped to the source; false
// when nothing of it is inside.
[[nodiscard]] bool Crop(const Bitmap32& source, int x, int y, int width, int height, Bitmap32& cropped);
// Grey by the Rec. 601 weights, in place.
void Grayscale(Bitmap32& bitmap);
// Adds percent of full brightness (-100 to 100) to every colour, in place.
void Lightness(Bitmap32& bitmap, int percent);
