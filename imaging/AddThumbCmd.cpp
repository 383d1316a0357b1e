#include "imaging/AddThumbCmd.h"

#include "database/thumbnails/AddDBThumbFromThumbRecordCmd.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageObject.h"

#include <cstdint>
#include <limits>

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
    if (!image.HasData())
        return 0;
    return StoreBytes(image.GetData(), image.GetSize(), image.GetWidth(), image.GetHeight(), fileGuid, fileDate, resX,
                      resY);
}

int CAddThumbCmd::StoreBytes(const void* bytes, std::size_t size, int width, int height, const std::string& fileGuid,
                             const std::string& fileDate, int resX, int resY)
{
    if (!bytes || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    CT_FileGUIDToThumbnail row;
    row.FileGUID.SetValue(fileGuid);
    row.ThumbUpdateDate.SetValue(fileDate);
    row.XThumbSize.SetValue(width);
    row.YThumbSize.SetValue(height);
    row.XFileSize.SetValue(resX);
    row.YFileSize.SetValue(resY);
    CAddDBThumbFromThumbRecordCmd store(&row, bytes, static_cast<int>(size));
    return store.Execute();
}
