#include "database/thumbnails/ThumbnailImageCache.h"

#include "core/runtime/CurrentInstance.h"

IThumbnailImageCache* GetThumbnailImageCache()
{
    return CurrentInstance<IThumbnailImageCache>::Get();
}
