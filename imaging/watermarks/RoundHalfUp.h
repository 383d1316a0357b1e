#pragma once

#include <cmath>

// The integer part of x + 0.5. Scales and offsets come from stored records:
// a value beyond 2^30 either way is held there (far outside any picture,
// with room left to add picture sizes to it), and one that is no number
// counts as 0.
inline int RoundHalfUp(double x)
{
    constexpr double kLimit = 1 << 30;
    const double rounded = std::floor(x + 0.5);
    if (std::isnan(rounded))
        return 0;
    return static_cast<int>(std::fmax(-kLimit, std::fmin(kLimit, rounded)));
}
