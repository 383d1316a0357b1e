/*
 * Stores an item's rectangle as given and clamps its opacity, 300 becoming 255.
 */
#include "imaging/thumbnails/GrItem.h"

#include <algorithm>

CGrItem::CGrItem(int x, int y, int width, int height, int opacity)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_opacity(std::clamp(opacity, 0, 255))
{
}
