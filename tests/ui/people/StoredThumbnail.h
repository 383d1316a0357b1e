#pragma once

#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegEncoder.h"

#include <string>

namespace tulk::test {

// Stores a small black JPEG as the file's thumbnail in the thumbnail
// database, as an avatar's picture is stored; false when it was not.
inline bool StoreThumbnail(const std::string& fileGuid)
{
    Bitmap32 bitmap;
    std::size_t size = 0;
    const MallocBytes jpeg = bitmap.Create(48, 48) ? CLiveJpegEncoder().Encode(bitmap, size) : MallocBytes();
    CT_FileGUIDToThumbnail row;
    row.FileGUID.SetValue(fileGuid);
    return jpeg && DB_AddDBThumbFromThumbRecord(&row, jpeg.get(), static_cast<int>(size));
}

} // namespace tulk::test
