#pragma once

#include "imaging/LiveImageObject.h"
#include "platform/image/Bitmap32.h"

#include <array>
#include <memory>
#include <string>

class CLiveImageCache;
class CLiveImageDescriptor;
struct GrRect;

// Reduces a bitmap in place to fill a width by height tile: scaled so that
// it covers the tile (never enlarged), then cropped around its centre.
[[nodiscard]] bool FitBitmapToTile(Bitmap32& bitmap, int width, int height);
// Draws the source into the rectangle of the destination (scaled to it),
// blended by the source's alpha or the opacity.
void PasteBitmap(Bitmap32& destination, const GrRect& rectangle, const Bitmap32& source, int opacity);

// The album strip: 286 x 102, up to four 64 x 64 file tiles at x = 5 + 69 i,
// y = 27 and three 16 x 16 status marks at x = 5, 23 and 41, y = 4.
inline constexpr int kStripWidth = 286;
inline constexpr int kStripHeight = 102;
// The bitmap resources of the strip's marks for the album's type and rating
// flags (offline "0000", public "0002"; general rating "0001").
std::array<int, 3> AlbumStripMarks(const std::string& albumTypeFlag, const std::string& ratingFlag);
// Composes the strip onto the canvas (the background, 286 x 102): each file
// thumbnail that is there (null leaves the tile's background) into its tile,
// then the marks.
[[nodiscard]] bool ComposeAlbumStrip(Bitmap32& canvas, const std::array<const Bitmap32*, 4>& thumbnails,
                                     const std::array<const Bitmap32*, 3>& marks);

// One square tile of an album cover: its side and top-left corner.
struct CoverTile {
    int size = 0;
    int x = 0;
    int y = 0;
};
// Composes a cover onto the canvas (the background): the thumbnails that are
// there into their tiles, counting those placed, then one sub-album mark per
// child album into the next tiles while any are left.
[[nodiscard]] bool ComposeAlbumCover(Bitmap32& canvas, const std::array<CoverTile, 4>& tiles,
                                     const std::array<const Bitmap32*, 4>& thumbnails, int childAlbums,
                                     const Bitmap32& subAlbumMark);

// A composed picture once offered to the image cache: the caller's image
// object, holding the bitmap as composed and its JPEG bytes (null when
// encoding failed), and whether the cache took a copy. The cache takes only
// the first picture of a variant; a later one serves the one drawing.
struct ComposedImage {
    std::unique_ptr<CLiveImageObject> image;
    bool cached = false;
};

// Encodes a composed picture as baseline JPEG at quality 70 and offers a
// copy of it to the cache, when there is one, under the descriptor (its
// image size set to the canvas's).
ComposedImage StoreComposedImage(CLiveImageCache* cache, CLiveImageDescriptor descriptor, Bitmap32 canvas);
