/*
 * Loads bitmaps by id, directly or through a callback that reports success.
 */
#include "imaging/windows/ThumbArt.h"

#include "ui/controls/BmpButtonWnd.h"

Bitmap32 LoadThumbArt(int bitmapId)
{
    return LoadArtBitmap(bitmapId);
}

BitmapResourceLoader ThumbArtLoader()
{
    return [](int resource, Bitmap32& bitmap) {
        bitmap = LoadThumbArt(resource);
        // An empty result means failure, but the caller's bitmap is already overwritten.
        return !bitmap.IsEmpty();
    };
}
