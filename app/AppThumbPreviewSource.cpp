#include "app/AppThumbPreviewSource.h"

#include "app/services/ItemViewerOpener.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/Tables.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "platform/image/Bitmap32.h"
#include "ui/controls/PLBmpWnd.h"

#include <QTransform>

namespace {

// Names compare without case, as the album views sort them; the key keeps
// equal names in one order.
const std::string kAlbumFilesSql =
    "SELECT FileInfo.FileGUID FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = AlbumToFiles.FileGUID "
    "WHERE AlbumToFiles.AlbumGUID = ? ORDER BY FileInfo.Name COLLATE NOCASE, FileInfo.FileGUID";

} // namespace

CAppThumbPreviewSource::CAppThumbPreviewSource(IItemViewerOpener& viewer) : m_viewer(viewer)
{
}

std::vector<std::string> CAppThumbPreviewSource::AlbumFileKeys(const std::string& albumGuid)
{
    std::optional<std::vector<std::string>> keys = DB_Call([&albumGuid] {
        std::vector<std::string> found;
        const std::unique_ptr<CDBQuery> query = DB_NewMainQuery();
        if (!query || !query->OpenCursorWith(kAlbumFilesSql, {albumGuid}))
            return found;
        while (query->NextRow(nullptr))
            found.push_back(query->CursorText(0));
        return found;
    });
    return keys ? std::move(*keys) : std::vector<std::string>{};
}

std::optional<QImage> CAppThumbPreviewSource::Thumbnail(const std::string& fileKey)
{
    const void* bytes = nullptr;
    int length = 0;
    Bitmap32 bitmap;
    if (!GetFileThumbnail(fileKey, &bytes, &length) || !DecodeJpegToBitmap(bytes, length, bitmap))
        return std::nullopt;
    CT_FileInfo record;
    const int rotation = DB_GetFileInfo(fileKey, &record) && record.FileGUID.GetValue() == fileKey
                             ? record.Rotation.GetValue()
                             : 0;
    // Stored thumbnails are unturned; the copy outlives the bitmap.
    if (rotation % 90 == 0 && rotation % 360 != 0)
        return ImageOverBitmap(bitmap).transformed(QTransform().rotate(rotation));
    return ImageOverBitmap(bitmap).copy();
}

void CAppThumbPreviewSource::OpenItemViewer(QWidget& parent, const std::string& fileKey)
{
    m_viewer.OpenItemViewer(&parent, fileKey);
}
