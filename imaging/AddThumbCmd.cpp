/*
 * Writes a thumbnail row in three layers that each narrow the input. Execute takes the file's
 * values from the thumbnail object's record, StoreImage copies the picture's bytes out of the
 * image, and StoreBytes fills the row and runs the database command in place. Callers without a
 * thumbnail object enter at one of the two static layers.
 */
#include "imaging/AddThumbCmd.h"

#include "database/thumbnails/AddDBThumbFromThumbRecordCmd.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageObject.h"

#include <cstdint>
#include <limits>
#include <vector>

CAddThumbCmd::CAddThumbCmd(CLiveThumbObject* thumb, const CLiveImageObject* image)
    : CLiveCmd(kNoCullKey), m_thumb(thumb), m_image(image)
{
}

int CAddThumbCmd::Execute()
{
    if (!m_thumb || !m_image)
        return 0;
    const CT_FileInfo* const file = m_thumb->GetFileRecord();
    if (!file)
        return 0;
    return StoreImage(*m_image, file->FileGUID.GetValue(), file->Date.GetValue(), file->ResX.GetValue(),
                      file->ResY.GetValue());
}

int CAddThumbCmd::StoreImage(const CLiveImageObject& image, const std::string& fileGuid,
                             const std::string& fileDate, int resX, int resY)
{
    // The cache may let go of a picture's bytes on another thread (its file
    // changed) while they are being written: the row is written from a copy.
    std::vector<std::uint8_t> bytes;
    if (!image.CopyData(bytes))
        return 0;
    return StoreBytes(bytes.data(), bytes.size(), image.GetWidth(), image.GetHeight(), fileGuid, fileDate, resX, resY);
}

int CAddThumbCmd::StoreBytes(const void* bytes, std::size_t size, int width, int height, const std::string& fileGuid,
                             const std::string& fileDate, int resX, int resY)
{
    // The database command takes the size as an int, so a larger block is refused here rather than
    // cut by the cast below.
    if (!bytes || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    CT_FileGUIDToThumbnail row;
    row.FileGUID.SetValue(fileGuid);
    row.ThumbUpdateDate.SetValue(fileDate);
    row.XThumbSize.SetValue(width);
    row.YThumbSize.SetValue(height);
    // These are the dimensions of the file's own picture, while the two above are the thumbnail's.
    row.XFileSize.SetValue(resX);
    row.YFileSize.SetValue(resY);
    CAddDBThumbFromThumbRecordCmd store(&row, bytes, static_cast<int>(size));
    return store.Execute();
}
