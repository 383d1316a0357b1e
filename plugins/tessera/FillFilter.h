#pragma once

#include <cstdint>

class Bitmap32;

namespace tessera {

// Sets every pixel of a picture to one colour (B, G, R, A from the low byte up).
class FillFilter {
public:
    explicit FillFilter(std::uint32_t colour) : m_colour(colour) {}
    void Apply(Bitmap32& picture) const;

private:
    std::uint32_t m_colour;
};

} // namespace tessera
