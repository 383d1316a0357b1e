#include "ui/account/player/FullScreenMouse.h"

#include <cstdlib>

bool FullScreenMouse::Counts(int x, int y)
{
    if (std::abs(x - m_x) < kThreshold || std::abs(y - m_y) < kThreshold)
        return false;
    m_x = x;
    m_y = y;
    return true;
}
