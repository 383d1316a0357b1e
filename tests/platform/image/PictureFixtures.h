#pragma once

#include "platform/image/Bitmap32.h"

class CLiveJpegEncoder;

#include <array>
#include <cstdint>
#include <vector>

namespace tulk::test {

using Bytes = std::vector<std::uint8_t>;

// The 4 by 3 test picture: a distinct colour per pixel (R, G, B).
std::array<std::uint8_t, 3> TrueColour(int x, int y);
// The palette picture of the same size: colour (x + 2y) % 4 of kPalette.
int PaletteIndex(int x, int y);
extern const std::array<std::array<std::uint8_t, 3>, 4> kPalette;

// The picture as a bitmap (true colour or the palette colours).
Bitmap32 TestBitmap(bool palette);

// A width by height picture of smooth colours, which JPEG keeps.
Bitmap32 Gradient(int width, int height);
// The bitmap as the encoder writes it.
Bytes EncodeJpeg(const CLiveJpegEncoder& encoder, const Bitmap32& bitmap);

// A valid grey PNG 9 pixels wide and 8 million tall, of some 80 KB: a whole
// picture within the decode budget whose rows alone cost seconds.
Bytes TallGreyPng();
// A valid grey PNG of width by height zero pixels, deflated at a thousand
// to one: a few hundred kilobytes that claim a large picture.
Bytes ZeroGreyPng(std::uint32_t width, std::uint32_t height);

// Writers of each format, as small as the format allows.
Bytes Bmp24BottomUp();
Bytes Bmp8PaletteTopDown();
Bytes Bmp32BitFieldsWithAlpha();
Bytes Tga24BottomUp();
Bytes Tga32RleTopDown();
Bytes PnmRaw(bool grey);
Bytes PpmAscii();
Bytes Pcx24();
Bytes Pcx8Palette();
Bytes Psd(bool packBits);
Bytes Sgi(bool rle);
Bytes Iff24Planes();
Bytes IffChunky8();
Bytes Tiff(bool alpha);
// Metafiles whose drawing is the 24-bit picture stretched into the frame.
Bytes Wmf(bool placeable);
Bytes Emf();
// PICT version 2: the true-colour picture as a packed 32-bit DirectBitsRect
// (with the 512-byte file header), or the palette picture as an unpacked
// 8-bit PackBitsRect (without it), drawn at the top left of the frame's
// 4 by 3 in a rectangle of the given size.
Bytes Pict(bool direct, int drawnWidth = 4, int drawnHeight = 3);
// An EXIF block with the digitised and original dates (either may be null),
// made by libexif as a camera would.
Bytes ExifBlock(const char* digitized, const char* original);

void PutBe16(Bytes& out, unsigned value);
void PutBe32(Bytes& out, std::uint32_t value);
void PutLe16(Bytes& out, unsigned value);
void PutLe32(Bytes& out, std::uint32_t value);

} // namespace tulk::test
