#include "ui/controls/menus/MenuShadow.h"

namespace {

constexpr int kBand[4] = {78, 83, 88, 93};  // 4 pixels from the edge to the edge itself

// Corners, 0 for a pixel left unchanged; rows top to bottom, columns left to right.
constexpr int kTopRight[4][4] = {{93, 93, 0, 0}, {88, 88, 93, 0}, {83, 83, 88, 93}, {78, 83, 88, 93}};
constexpr int kBottomLeft[4][4] = {{93, 88, 83, 78}, {93, 88, 83, 83}, {0, 93, 88, 88}, {0, 0, 93, 93}};
constexpr int kBottomRight[4][4] = {{78, 83, 88, 93}, {83, 83, 88, 93}, {88, 88, 88, 0}, {93, 93, 0, 0}};

} // namespace

void ForEachMenuShadowPixel(int w, int h, const std::function<void(int x, int y, int factor)>& visit)
{
    const auto corner = [&](const int (&table)[4][4], int left, int top) {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                if (table[row][column] != 0)
                    visit(left + column, top + row, table[row][column]);
            }
        }
    };
    // Straight parts between the corners.
    for (int i = 0; i < 4; ++i) {
        for (int x = 8; x < w - 4; ++x)
            visit(x, h - 4 + i, kBand[i]);
        for (int y = 8; y < h - 4; ++y)
            visit(w - 4 + i, y, kBand[i]);
    }
    corner(kTopRight, w - 4, 4);
    corner(kBottomLeft, 4, h - 4);
    corner(kBottomRight, w - 4, h - 4);
}
