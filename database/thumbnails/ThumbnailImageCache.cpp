/*
 * Finds the session's image cache through its CurrentInstance slot and answers a probe with false
 * when no cache is current.
 */
#include "database/thumbnails/ThumbnailImageCache.h"

#include "core/runtime/CurrentInstance.h"

IThumbnailImageCache* GetThumbnailImageCache()
{
    return CurrentInstance<IThumbnailImageCache>::Get();
}

bool ProbePicture(const std::string& path, int& width, int& height)
{
    const IThumbnailImageCache* const pictures = GetThumbnailImageCache();
    return pictures && pictures->ProbeImageFile(path, width, height);
}
