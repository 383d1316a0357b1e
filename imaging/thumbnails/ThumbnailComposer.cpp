/*
 * Composes album strips and covers from thumbnails on a canvas the caller supplies, then turns a
 * finished canvas into a JPEG image object. Both composers fit a copy of each thumbnail to its
 * tile and paste it; they draw just tiles and marks, so the background must already be on the
 * canvas. StoreComposedImage takes the canvas last, offers an encoded copy to the cache and
 * returns the image with its pixels.
 */
#include "imaging/thumbnails/ThumbnailComposer.h"

#include "core/live/LiveImageDescriptor.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/thumbnails/DIBGrItem.h"
#include "platform/image/ImageFilters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

// Scales the picture to cover the tile, then cuts out the centre. The caller's bitmap is replaced
// only after both steps succeed, so a failure leaves it as it was.
bool FitBitmapToTile(Bitmap32& bitmap, int width, int height)
{
    if (bitmap.IsEmpty() || width <= 0 || height <= 0)
        return false;
    // The larger ratio makes both sides reach the tile, and the cap of 1.0 prevents enlarging. For
    // 200 x 100 in a 64 x 64 tile the scale is 0.64, giving 128 x 64 and a crop from x = 32.
    const double scale = std::min(1.0, std::max(static_cast<double>(width) / bitmap.Width(),
                                                 static_cast<double>(height) / bitmap.Height()));
    const int scaledWidth = std::max(1, static_cast<int>(bitmap.Width() * scale + 0.5));
    const int scaledHeight = std::max(1, static_cast<int>(bitmap.Height() * scale + 0.5));
    Bitmap32 scaled;
    if (scaledWidth == bitmap.Width() && scaledHeight == bitmap.Height())
        scaled = bitmap;
    else if (!ResizeGaussian(bitmap, scaledWidth, scaledHeight, 0.5, scaled))
        return false;
    // A picture smaller than the tile would give a negative offset, so it is held at 0.
    const int x = std::max(0, (scaledWidth - width) / 2);
    const int y = std::max(0, (scaledHeight - height) / 2);
    Bitmap32 cropped;
    if (!Crop(scaled, x, y, width, height, cropped))
        return false;
    bitmap = std::move(cropped);
    return true;
}

void PasteBitmap(Bitmap32& destination, const GrRect& rectangle, const Bitmap32& source, int opacity)
{
    const CDIBGrItem item(source, rectangle.left, rectangle.top, rectangle.right - rectangle.left,
                          rectangle.bottom - rectangle.top, opacity);
    item.Draw(destination, GrRect{0, 0, destination.Width(), destination.Height()});
}

// Any flag text other than the one tested, an empty one included, selects the second id. Flags
// "0002" and "0001" give 14028, 14030 and 14026.
std::array<int, 3> AlbumStripMarks(const std::string& albumTypeFlag, const std::string& ratingFlag)
{
    return {albumTypeFlag == "0000" ? 14027 : 14028, ratingFlag == "0001" ? 14030 : 14029,
            albumTypeFlag == "0002" ? 14026 : 3162};
}

namespace {

// Pastes a thumbnail fitted to a square tile; false when it would not fit.
bool PasteTile(Bitmap32& canvas, const Bitmap32& thumbnail, int size, int x, int y)
{
    Bitmap32 tile = thumbnail;
    if (!FitBitmapToTile(tile, size, size))
        return false;
    PasteBitmap(canvas, GrRect{x, y, x + size, y + size}, tile, 255);
    return true;
}

} // namespace

bool ComposeAlbumStrip(Bitmap32& canvas, const std::array<const Bitmap32*, 4>& thumbnails,
                       const std::array<const Bitmap32*, 3>& marks)
{
    // The positions below are fixed pixel values, so no other canvas size is accepted.
    if (canvas.Width() != kStripWidth || canvas.Height() != kStripHeight)
        return false;
    // Tiles start at x = 5, 74, 143 and 212, with 5 pixels between them. A null entry leaves its
    // place open; later ones do not move up.
    for (std::size_t i = 0; i < thumbnails.size(); ++i)
        if (thumbnails[i])
            (void)PasteTile(canvas, *thumbnails[i], 64, 5 + 69 * static_cast<int>(i), 27); // an empty one shows the background
    // Marks are 16 pixels wide with 2 between them, and end at y = 20, above the tiles that begin
    // at 27.
    constexpr int kMarkX[3] = {5, 23, 41};
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i])
            PasteBitmap(canvas, GrRect{kMarkX[i], 4, kMarkX[i] + 16, 20}, *marks[i], 255);
    return true;
}

bool ComposeAlbumCover(Bitmap32& canvas, const std::array<CoverTile, 4>& tiles,
                       const std::array<const Bitmap32*, 4>& thumbnails, int childAlbums,
                       const Bitmap32& subAlbumMark)
{
    if (canvas.IsEmpty())
        return false;
    std::size_t placed = 0;
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        if (thumbnails[i] && PasteTile(canvas, *thumbnails[i], tiles[i].size, tiles[i].x, tiles[i].y))
            ++placed;
    }
    // The marks follow the count of thumbnails placed, not the free tiles.
    for (; placed < tiles.size() && childAlbums > 0; ++placed, --childAlbums) {
        // With two thumbnails placed and three child albums, tiles 2 and 3 get the mark and the
        // third album gets none.
        const CoverTile& tile = tiles[placed];
        PasteBitmap(canvas, GrRect{tile.x, tile.y, tile.x + tile.size, tile.y + tile.size}, subAlbumMark, 255);
    }
    return true;
}

ComposedImage StoreComposedImage(CLiveImageCache* cache, CLiveImageDescriptor descriptor, Bitmap32 canvas)
{
    ComposedImage composed;
    std::size_t length = 0;
    MallocBytes bytes = CLiveImageEncoder().EncodeBaselineJpeg(canvas, length, 70);
    // The image object stores its length in 32 bits. On this path the returned image is null, so
    // callers must check it.
    if (!bytes || length > std::numeric_limits<std::uint32_t>::max())
        return composed;
    // Read now because the canvas is moved into the returned image at the end.
    const int width = canvas.Width();
    const int height = canvas.Height();
    if (cache) {
        // The cache keeps bytes only; its copy decodes them when it is served.
        auto copy = std::make_unique<CLiveImageObject>();
        // The cached object needs a block of its own, since the encoded bytes themselves go to the
        // returned image. If the allocation fails, just the caching is skipped.
        void* const block = std::malloc(length);
        if (block) {
            std::memcpy(block, bytes.get(), length);
            copy->SetData(block, static_cast<std::uint32_t>(length));
            copy->SetWidth(width);
            copy->SetHeight(height);
            // Changes the by-value parameter, so the caller's descriptor keeps its own size.
            descriptor.SetImageSize(width, height);
            composed.cached = cache->AddIfNew(descriptor, copy);
        }
    }
    composed.image = std::make_unique<CLiveImageObject>();
    composed.image->SetData(bytes.release(), static_cast<std::uint32_t>(length));
    composed.image->SetWidth(width);
    composed.image->SetHeight(height);
    // Attaching the canvas spares the caller a decode and keeps the pixels as they were before
    // JPEG loss.
    composed.image->SetBitmap(std::make_unique<Bitmap32>(std::move(canvas)));
    return composed;
}
