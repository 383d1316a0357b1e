#include "imaging/GetScanThumbCmd.h"

#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "imaging/AddThumbCmd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/StoredThumbnail.h"

#include <memory>
#include <utility>

CGetScanThumbCmd::CGetScanThumbCmd(std::string fileGuid, std::string pathGuid, std::string fileName,
                                   std::string fileDate, int resX, int resY, Dispatcher* database,
                                   CLiveImageCache* cache, ImageDispatch* images,
                                   const CLiveImageDescriptor& descriptor, CLiveImageObject** result)
    : CLiveCmd(kNoCullKey), m_fileGuid(std::move(fileGuid)), m_pathGuid(std::move(pathGuid)),
      m_fileName(std::move(fileName)), m_fileDate(std::move(fileDate)), m_resX(resX), m_resY(resY),
      m_database(database), m_cache(cache), m_images(images), m_descriptor(descriptor), m_result(result)
{
}

int CGetScanThumbCmd::Execute()
{
    if (!m_result)
        return 0;
    *m_result = m_cache ? m_cache->Lookup(m_descriptor) : nullptr;
    if (*m_result)
        return 1;
    std::unique_ptr<CLiveImageObject> image;
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    switch (thumbs ? ReadStoredThumbnail(*thumbs, m_fileGuid, m_descriptor, image) : StoredThumbnail::kNotStored) {
    case StoredThumbnail::kNotStored:
        break;
    case StoredThumbnail::kEmpty:
        return 1;
    case StoredThumbnail::kUnreadable:
        return 0;
    case StoredThumbnail::kFound:
        *m_result = m_cache ? m_cache->Add(m_descriptor, std::move(image)) : image.release();
        return 1;
    }
    if (m_images && m_images->DispatchHasImageRequest(&m_descriptor))
        return 1;
    return Decode();
}

int CGetScanThumbCmd::Decode()
{
    std::string path;
    if (!DB_GetFolderForPathGuid(m_pathGuid, path))
        return 0;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += m_fileName;
    int width = 0;
    int height = 0;
    m_descriptor.GetRequestedSize(width, height);
    std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().DecodeToJpeg(
        path, CLiveImageDecoder::kNoTransformation, width, height, 0, kQuality, 0, 0);
    if (!image || !image->HasData())
        return 0;
    int result = 1;
    if (m_cache) {
        image->SetGuidText(m_fileGuid);
        m_descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
        *m_result = m_cache->Add(m_descriptor, std::move(image));
        result = *m_result ? 1 : 0;
    } else {
        *m_result = image.release();
    }
    // The thumbnail is shown whether or not it could be kept.
    if (m_database && *m_result)
        (void)CAddThumbCmd::StoreImage(**m_result, m_fileGuid, m_fileDate, m_resX, m_resY);
    return result;
}
