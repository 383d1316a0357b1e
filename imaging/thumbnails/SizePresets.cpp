/*
 * Translates between preset numbers and pixel boxes: one function overwrites a size with a
 * preset's box, the other classifies a size.
 */
#include "imaging/thumbnails/SizePresets.h"

#include <algorithm>
#include <utility>

void GetSizeForPreset(int preset, int& width, int& height)
{
    static constexpr std::pair<int, int> kBoxes[] = {{640, 480}, {800, 600}, {1024, 768}};
    if (preset == kPresetThumbnail) {
        width = height = 96;
        return;
    }
    if (preset < kPresetSmall || preset > kPresetLarge)
        return;
    const auto [longSide, shortSide] = kBoxes[preset];
    // Read before width is overwritten. A square counts as landscape; 600 x 900 with preset 1
    // becomes 600 x 800.
    const bool landscape = width >= height;
    width = landscape ? longSide : shortSide;
    height = landscape ? shortSide : longSide;
}

int GetSizePresetOf(int width, int height)
{
    const int longer = std::max(width, height);
    const int shorter = std::min(width, height);
    // Largest box first: 700 x 500 passes two tests, then exceeds 640, giving medium.
    if (longer > 1024 || shorter > 768)
        return kPresetFull;
    if (longer > 800 || shorter > 600)
        return kPresetLarge;
    if (longer > 640 || shorter > 480)
        return kPresetMedium;
    if (longer > 96 || shorter > 96)
        return kPresetSmall;
    return kPresetThumbnail;
}
