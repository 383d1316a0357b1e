#pragma once

#include "imaging/thumbnails/ThumbnailComposer.h"

#include <array>

// The values of the "ThumbStyle" setting, and the pre-populated renderer
// that no setting names.
enum ThumbStyle : int {
    kThumbStyleSmall = 1,
    kThumbStyleMedium = 2,
    kThumbStyleLarge = 3,
    kThumbStyleHuge = 4,
    kThumbStyleAlbumList = 5,
    kThumbStyleDetailList = 6,
    kThumbStylePrePopulated = 7,
};

// What the thumbnail renderers differ in, as plain data. A picture side of
// 0 is computed from the window (the list styles' widths, the album list's
// text height, the pre-populated picture); an area side of 0 equals the
// picture's. Colours are theme colour indexes in the order selected-focused
// fill, selected fill, background, caption selected-focused, caption
// selected, caption, frame focused, frame. Bitmap ids are 0 where the style
// has none.
struct ThumbStyleSpec {
    int pictureWidth = 96;
    int pictureHeight = 96;
    int areaWidth = 0;
    int areaHeight = 0;
    int spacing = 10;
    int leftMargin = 2;
    int topMargin = 2;
    int rightMargin = 4;
    int bottomMargin = 4;

    bool drawsSelection = true;
    bool drawsFocus = false;
    bool hasCaption = true;
    bool drawsPictureFrame = true;
    bool drawsShadow = true;
    bool bottomAligned = true;
    bool scalesPicture = true;
    bool allowsScaling = true;
    int alignment = 0; // 0 top-left, 1 centred in the area, 2 right-aligned
    bool decodesPackages = false;

    std::array<int, 8> colors{26, 27, 28, 29, 30, 31, 32, 33};

    int pendingBitmap = 0;
    int undecodableBitmap = 0;
    int spareBitmap = 0;
    int parentAlbumBitmap = 0;
    int subAlbumBitmap = 0;
    int coverBackground = 0;
    int coverMark = 0;
    std::array<CoverTile, 4> coverTiles{};
};

// The spec of a style 1 to 7; null for other values.
const ThumbStyleSpec* GetThumbStyleSpec(int style);

// The media marks every renderer draws, bitmap resources of these ids.
inline constexpr int kWideFilmStripBitmap = 23038;   // 12 x 192
inline constexpr int kNarrowFilmStripBitmap = 23039; // 8 x 192
inline constexpr int kAudioMarkBitmap = 23048;       // 18 x 18
inline constexpr int kWideStripUnavailableBitmap = 23044;
inline constexpr int kNarrowStripUnavailableBitmap = 23045;
