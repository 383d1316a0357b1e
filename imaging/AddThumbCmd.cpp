#include "imaging/AddThumbCmd.h"

#include "database/LiveDB.h"
#include "database/Tables.h"
#include "imaging/LiveImageObject.h"

#include <limits>

CAddThumbCmd::CAddThumbCmd(CLiveThumbObject* thumb, const CLiveImageObject* image)
    : CLiveCmd(kNoCullKey), m_thumb(thumb), m_image(image)
{
}

int CAddThumbCmd::Execute()
{
    if (!m_thumb || !m_image || !m_image->HasData())
        return 0;
    const CT_FileInfo* const file = m_thumb->GetFileRecord();
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    if (!file || !thumbs || m_image->GetSize() > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return 0;
    CT_FileGUIDToThumbnail row;
    const std::string fileGuid = file->FileGUID.GetValue();
    row.FileGUID.SetValue(fileGuid);
    row.ThumbUpdateDate.SetValue(file->Date.GetValue());
    row.XThumbSize.SetValue(m_image->GetWidth());
    row.YThumbSize.SetValue(m_image->GetHeight());
    row.XFileSize.SetValue(file->ResX.GetValue());
    row.YFileSize.SetValue(file->ResY.GetValue());
    if (!thumbs->Insert(row)
        || !thumbs->SetBlob(m_image->GetData(), static_cast<int>(m_image->GetSize()), row, &row.Thumbnail,
                            &row.FileGUID, fileGuid))
        return 0;
    return thumbs->CountWrite() ? 1 : 0;
}
