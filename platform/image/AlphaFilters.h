#pragma once

#include "platform/image/Bitmap32.h"

// In-place alpha filters for composing watermarks, logos and buttons. Each
// leaves an empty bitmap untouched; opacities are clamped into 0..1.

// Every pixel's alpha becomes opacity x 255, truncated.
void SetAlpha(Bitmap32& bitmap, double opacity);
// Every pixel's alpha is multiplied by the opacity, truncated.
void ScaleAlpha(Bitmap32& bitmap, double opacity);
// Blends the overlay onto the target with its top-left corner at (x, y),
// clipped to the target: an overlay pixel of alpha 255 replaces the target
// pixel, others blend their colours by their alpha, and the target takes the
// overlay's alpha.
void AlphaOverlay(Bitmap32& target, const Bitmap32& overlay, int x, int y);
// Makes every pixel of the key colour (red, green and blue of a corner:
// 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; any other value the
// corner most of the others equal) take alpha opacity x 255.
void CornerColorKey(Bitmap32& bitmap, int corner, double opacity);
// The corner value that picks the colour most corners share.
inline constexpr int kMajorityCorner = -1;
