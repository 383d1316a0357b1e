#pragma once

class Bitmap32;

namespace tessera {

// Copies a picture into another with its top-left corner at (x, y), pixels
// whole (alpha too, no blending); what falls outside the target is skipped.
class PasteFilter {
public:
    PasteFilter(const Bitmap32& source, int x, int y) : m_source(source), m_x(x), m_y(y) {}
    void Apply(Bitmap32& target) const;

private:
    const Bitmap32& m_source;
    int m_x;
    int m_y;
};

} // namespace tessera
