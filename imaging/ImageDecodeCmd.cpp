#include "imaging/ImageDecodeCmd.h"

#include "core/threads/Dispatcher.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/Tables.h"
#include "imaging/AddThumbCmd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"

#include <memory>
#include <utility>

CImageDecodeCmd::CImageDecodeCmd(std::string requesterKey, CLiveThumbObject* thumb, CBaseCollection* collection,
                                 Dispatcher* database, CLiveImageCache* cache,
                                 const CLiveImageDescriptor& descriptor)
    : CLiveCmd(std::move(requesterKey)), m_thumb(thumb), m_collection(collection), m_database(database),
      m_cache(cache), m_descriptor(descriptor)
{
}

int CImageDecodeCmd::Execute()
{
    if (!m_thumb || !m_thumb->GetFileRecord() || !m_cache)
        return 0;
    // Another view's request for the same variant may have run meanwhile.
    if (CLiveImageObject* const cached = m_cache->Lookup(m_descriptor)) {
        m_thumb->ShowImage(cached, m_collection);
        return 1;
    }
    std::string path;
    if (!DB_GetFilePathOfRecord(m_thumb->GetFileRecord(), path))
        return 0;
    int width = 0;
    int height = 0;
    m_descriptor.GetRequestedSize(width, height);
    std::unique_ptr<CLiveImageObject> image =
        CLiveImageDecoder().DecodeToJpeg(path, m_descriptor.GetTransformGuid(), width, height, 0,
                                         m_descriptor.GetQuality(), m_descriptor.GetRotation(), 0);
    if (!image)
        return 0;
    m_descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    image->SetGuidText(m_thumb->GetFileRecord()->FileGUID.GetValue());
    CLiveImageObject* const cached = m_cache->Add(m_descriptor, std::move(image));
    m_thumb->ShowImage(cached, m_collection);
    // The cache keeps the image until the session ends, after the database
    // dispatcher's final drain: the storing command may point at it.
    if (m_database) // one refused is freed: the file is decoded again in the next session
        (void)m_database->PostTail(std::make_unique<CAddThumbCmd>(m_thumb.get(), cached));
    return 1;
}
