/*
 * Paints two small stock pictures in code, so no image files are needed. Both start from Canvas,
 * which gives an opaque light square, and are then drawn with shapes that all end in Plot, the one
 * place that clips and writes ink. If the canvas can't be created, the drawing functions return
 * the empty picture.
 */
#include "plugins/tessera/DefaultArt.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tessera {

namespace {

constexpr int kSide = 96;

struct Colour {
    // The members stand in the byte order of a pixel: blue, green, red.
    std::uint8_t b, g, r;
};
constexpr Colour kBackground{0xF2, 0xEE, 0xEA};
constexpr Colour kInk{0x60, 0x58, 0x50};

Bitmap32 Canvas()
{
    Bitmap32 picture;
    if (!picture.Create(kSide, kSide))
        return picture;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* pixel = picture.Pixel(x, y);
            pixel[0] = kBackground.b;
            pixel[1] = kBackground.g;
            pixel[2] = kBackground.r;
            // Plot never writes alpha, so this is what makes the whole picture opaque.
            pixel[3] = 255;
        }
    return picture;
}

void Plot(Bitmap32& picture, int x, int y, Colour colour)
{
    // Shapes may run over the edge; what lies outside is dropped here, so callers need no bounds
    // checks.
    if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
        return;
    std::uint8_t* pixel = picture.Pixel(x, y);
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
}

void FillRect(Bitmap32& picture, int left, int top, int width, int height, Colour colour)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            Plot(picture, x, y, colour);
}

// A note head: a slanted ellipse around (cx, cy).
void NoteHead(Bitmap32& picture, int cx, int cy)
{
    // The slanted ellipse reaches about 9.7 pixels sideways and 7 up or down, so this box holds
    // all of it.
    for (int y = -8; y <= 8; ++y)
        for (int x = -11; x <= 11; ++x) {
            // Rotate by about -20 degrees (cos 0.94, sin 0.34) and test the ellipse.
            const double u = 0.94 * x + 0.34 * y;
            const double v = -0.34 * x + 0.94 * y;
            if ((u * u) / (10.0 * 10.0) + (v * v) / (6.5 * 6.5) <= 1.0)
                Plot(picture, cx + x, cy + y, kInk);
        }
}

// Five by seven capitals, a row of five bits per line, top first.
struct Glyph {
    char letter;
    std::array<std::uint8_t, 7> rows;
};
// Holds just the letters of the three words drawn below. Write leaves a blank space for a letter
// that isn't here, so new words may need new glyphs.
constexpr std::array<Glyph, 12> kGlyphs = {{
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
}};

// One line of capitals centred at row `top`, each dot `scale` pixels.
void Write(Bitmap32& picture, std::string_view text, int top, int scale)
{
    // Five columns and one of gap, with the last gap taken off the width. "PREVIEW" at scale 2 is
    // 7 * 12 - 2 = 82 pixels wide and starts at (96 - 82) / 2 = 7.
    const int advance = 6 * scale;
    const int width = static_cast<int>(text.size()) * advance - scale;
    int left = (kSide - width) / 2;
    for (const char letter : text) {
        for (const Glyph& glyph : kGlyphs) {
            if (glyph.letter != letter)
                continue;
            // Column 0 is bit 0x10 and column 4 is bit 0x01, so the bits read from left to right.
            for (int row = 0; row < 7; ++row)
                for (int column = 0; column < 5; ++column)
                    if (glyph.rows[static_cast<std::size_t>(row)] & (0x10 >> column))
                        FillRect(picture, left + column * scale, top + row * scale, scale, scale, kInk);
        }
        left += advance;
    }
}

} // namespace

Bitmap32 DrawAudioArt()
{
    Bitmap32 picture = Canvas();
    if (picture.IsEmpty())
        return picture;
    // Two beamed eighth notes.
    NoteHead(picture, 30, 68);
    NoteHead(picture, 64, 60);
    // The stem covers rows 24 to 67 and overlaps the right edge of its head, which is centred on
    // row 68. The second stem does the same 8 rows higher.
    FillRect(picture, 38, 24, 4, 44, kInk);
    FillRect(picture, 72, 16, 4, 44, kInk);
    // The beam climbs 8 rows over 34 columns: its top is 24 at x = 38 and 16 at x = 72, so it
    // meets the top of both stems.
    for (int x = 38; x < 76; ++x) {
        const int top = 24 - (x - 38) * 8 / 34;
        FillRect(picture, x, top, 1, 8, kInk);
    }
    return picture;
}

Bitmap32 DrawNoPreviewArt()
{
    Bitmap32 picture = Canvas();
    if (picture.IsEmpty())
        return picture;
    Write(picture, "PREVIEW", 24, 2);
    Write(picture, "NOT", 43, 2);
    Write(picture, "AVAILABLE", 62, 1);
    return picture;
}

} // namespace tessera
