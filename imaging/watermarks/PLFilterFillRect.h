#pragma once

#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// Sets every pixel with left <= x < right and top <= y < bottom to one value,
// in place. A rectangle that reaches past the picture fills only the part
// inside it.
template <class Pixel>
class PLFilterFillRect {
public:
    static_assert(sizeof(Pixel) == 4 && std::is_trivially_copyable_v<Pixel>, "pictures hold 32-bit pixels");

    PLFilterFillRect(int left, int top, int right, int bottom, const Pixel& value)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom), m_value(value)
    {
    }

    void ApplyInPlace(Bitmap32& bitmap) const
    {
        const int left = std::max(m_left, 0);
        const int top = std::max(m_top, 0);
        const int right = std::min(m_right, bitmap.Width());
        const int bottom = std::min(m_bottom, bitmap.Height());
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                std::memcpy(bitmap.Pixel(x, y), &m_value, sizeof m_value);
    }

private:
    int m_left;
    int m_top;
    int m_right;
    int m_bottom;
    Pixel m_value;
};
