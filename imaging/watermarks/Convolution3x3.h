#pragma once

#include "platform/image/Bitmap32.h"

#include <array>
#include <cstdint>

// A 3 x 3 convolution over the channels a mask picks (8 red, 4 green,
// 2 blue, 1 alpha; 0x80 copies the one-pixel border instead of filtering it
// with repeated edge pixels). The kernel starts as the identity and the
// divisor is its sum, or 1 when that is not positive.
class Convolution3x3 {
public:
    explicit Convolution3x3(int channelMask) : m_mask(channelMask) {}

    void SetWeight(int x, int y, std::int32_t value);
    std::int32_t GetWeight(int x, int y) const;
    std::int32_t Divisor() const { return m_divisor; }
    // False (destination empty) for an empty source.
    [[nodiscard]] bool Apply(const Bitmap32& source, Bitmap32& destination) const;

private:
    int m_mask;
    std::array<std::int32_t, 9> m_kernel{0, 0, 0, 0, 1, 0, 0, 0, 0};
    std::int32_t m_divisor = 1;
};
