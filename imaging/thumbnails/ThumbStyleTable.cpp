/*
 * Builds the seven renderer specs once and hands out pointers into that table. Squared and
 * WithBitmaps set the parts that styles share, then single fields are changed per style; a field
 * nobody sets keeps the struct's default. A spec's position is its style value minus one, so the
 * array must follow the order of the enum.
 */
#include "imaging/thumbnails/ThumbStyleTable.h"

namespace {

// Goes row by row: top left, top right, bottom left, bottom right. With size 26 and columns at 5
// and 33, the first tile ends at 31, leaving a gap of 2.
constexpr std::array<CoverTile, 4> Tiles(int size, int x0, int y0, int x1, int y1)
{
    return {CoverTile{size, x0, y0}, CoverTile{size, x1, y0}, CoverTile{size, x0, y1}, CoverTile{size, x1, y1}};
}

ThumbStyleSpec Squared(int side, int spacing, int margin)
{
    ThumbStyleSpec spec;
    spec.pictureWidth = spec.pictureHeight = side;
    spec.spacing = spacing;
    spec.leftMargin = spec.topMargin = spec.rightMargin = spec.bottomMargin = margin;
    return spec;
}

// Takes the spec by value, so it can wrap a Squared result directly. The sub-album bitmap doubles
// as the background of composed covers.
ThumbStyleSpec WithBitmaps(ThumbStyleSpec spec, int pending, int undecodable, int spare, int parent, int sub,
                           int mark, std::array<CoverTile, 4> tiles)
{
    spec.pendingBitmap = pending;
    spec.undecodableBitmap = undecodable;
    spec.spareBitmap = spare;
    spec.parentAlbumBitmap = parent;
    spec.subAlbumBitmap = sub;
    spec.coverBackground = sub;
    spec.coverMark = mark;
    spec.coverTiles = tiles;
    return spec;
}

const std::array<ThumbStyleSpec, 7>& Table()
{
    // Initialised on first use and constant afterwards, so returned pointers stay valid while the
    // program runs.
    static const std::array<ThumbStyleSpec, 7> table = [] {
        const auto tiles40 = Tiles(40, 7, 10, 49, 51);
        const auto tiles54 = Tiles(54, 9, 13, 65, 68);

        ThumbStyleSpec small = WithBitmaps(Squared(64, 4, 4), 23001, 23023, 23051, 23015, 23018, 23032,
                                           Tiles(26, 5, 7, 33, 34));
        small.hasCaption = false;
        small.bottomAligned = false;

        const ThumbStyleSpec medium =
            WithBitmaps(Squared(96, 12, 6), 23002, 23022, 23052, 23014, 23017, 23033, tiles40);
        const ThumbStyleSpec large =
            WithBitmaps(Squared(128, 12, 6), 23003, 23021, 23053, 23013, 23016, 23034, tiles54);
        // Uses the same 54 pixel cover tiles as the large style, though its picture side is 192.
        const ThumbStyleSpec huge =
            WithBitmaps(Squared(192, 12, 6), 23043, 23057, 23056, 23019, 23020, 23035, tiles54);

        ThumbStyleSpec album = Squared(0, 6, 6);
        album.hasCaption = false;
        album.drawsPictureFrame = false;
        album.drawsShadow = false;
        album.bottomAligned = false;
        album.scalesPicture = false;

        // The side of 0 leaves the width to the window; the height is then fixed at 104.
        ThumbStyleSpec detail = WithBitmaps(Squared(0, 0, 6), 23002, 23022, 23022, 23014, 23017, 23033, tiles40);
        detail.pictureHeight = 104;
        detail.areaWidth = detail.areaHeight = 108;
        // Undoes the 6 from Squared for the top alone; the other margins keep it.
        detail.topMargin = 0;
        detail.hasCaption = false;
        detail.drawsShadow = false;
        detail.scalesPicture = false;
        detail.alignment = 1;
        detail.colors = {29, 33, 28, 28, 31, 31, 28, 28};

        ThumbStyleSpec pre = Squared(0, 4, 4);
        pre.drawsSelection = false;
        pre.hasCaption = false;
        pre.drawsPictureFrame = false;
        pre.bottomAligned = false;
        pre.allowsScaling = false;
        pre.decodesPackages = true;
        return std::array<ThumbStyleSpec, 7>{small, medium, large, huge, album, detail, pre};
    }();
    return table;
}

} // namespace

const ThumbStyleSpec* GetThumbStyleSpec(int style)
{
    // Guards the index below: style 1 reads entry 0, style 7 entry 6.
    if (style < kThumbStyleSmall || style > kThumbStylePrePopulated)
        return nullptr;
    return &Table()[static_cast<std::size_t>(style - 1)];
}
