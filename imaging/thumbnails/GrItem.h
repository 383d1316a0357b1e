#pragma once

#include "platform/image/Bitmap32.h"

// A rectangle in pixels; right and bottom are exclusive.
struct GrRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Something drawn into a rectangle of a 32-bit bitmap at a constant opacity.
class CGrItem {
public:
    CGrItem(int x, int y, int width, int height, int opacity);
    virtual ~CGrItem() = default;
    CGrItem(const CGrItem&) = delete;
    CGrItem& operator=(const CGrItem&) = delete;

    // Draws the part of the item inside the clip rectangle and the bitmap.
    virtual void Draw(Bitmap32& destination, const GrRect& clip) const = 0;

protected:
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_opacity; // 0..255
};
