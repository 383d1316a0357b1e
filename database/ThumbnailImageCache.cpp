/*
 * Looks up the current IThumbnailImageCache through CurrentInstance on each call.
 */
#include "database/ThumbnailImageCache.h"

#include "core/CurrentInstance.h"

IThumbnailImageCache* GetThumbnailImageCache()
{
    return CurrentInstance<IThumbnailImageCache>::Get();
}
