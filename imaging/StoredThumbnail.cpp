/*
 * Fetches a thumbnail's bytes by file GUID and wraps them in an image object, telling apart a
 * missing row, an empty one and unreadable bytes. The descriptor changes only when an image is
 * found.
 */
#include "imaging/StoredThumbnail.h"

#include "core/live/LiveImageDescriptor.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"

#include <cstdlib>

StoredThumbnail ReadStoredThumbnail(CLiveThumbDB& thumbs, const std::string& fileGuid,
                                    CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject>& image)
{
    const CT_FileGUIDToThumbnail row;
    void* stored = nullptr;
    int length = 0;
    if (!thumbs.GetBlob(row, &row.Thumbnail, &row.FileGUID, fileGuid, &stored, &length))
        return StoredThumbnail::kNotStored;
    if (!stored || length <= 0) {
        // A buffer can come with a length of zero, so it is freed here; free accepts null as well.
        std::free(stored);
        return StoredThumbnail::kEmpty;
    }
    // From here on image is overwritten, and is null for unreadable bytes; the earlier returns
    // leave the caller's image as it was.
    image = CLiveImageDecoder().WrapJpeg(stored, length);
    if (!image)
        return StoredThumbnail::kUnreadable;
    image->SetGuidText(fileGuid);
    descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    return StoredThumbnail::kFound;
}
