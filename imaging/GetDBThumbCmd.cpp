#include "imaging/GetDBThumbCmd.h"

#include "core/BaseCollection.h"
#include "database/LiveDB.h"
#include "database/Tables.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"

#include <cstdlib>

CGetDBThumbCmd::CGetDBThumbCmd(CLiveThumbObject* thumb, CBaseCollection* collection, CLiveImageCache* cache,
                               const CLiveImageDescriptor& descriptor)
    : CLiveCmd(kNoCullKey), m_thumb(thumb), m_collection(collection), m_cache(cache), m_descriptor(descriptor)
{
}

int CGetDBThumbCmd::Execute()
{
    if (!m_thumb || !m_thumb->GetFileRecord() || !m_cache)
        return 0;
    const std::string fileGuid = m_thumb->GetFileRecord()->FileGUID.GetValue();
    if (CLiveImageObject* const cached = m_cache->Lookup(m_descriptor)) {
        Attach(cached, fileGuid);
        return 1;
    }
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    if (!thumbs)
        return 0;
    const CT_FileGUIDToThumbnail row;
    void* stored = nullptr;
    int length = 0;
    if (!thumbs->GetBlob(row, &row.Thumbnail, &row.FileGUID, fileGuid, &stored, &length))
        return 0;
    if (!stored || length <= 0) {
        std::free(stored);
        return 1;
    }
    std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().WrapJpeg(stored, length);
    if (!image)
        return 0;
    m_descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    image->SetGuidText(fileGuid);
    Attach(m_cache->Add(m_descriptor, std::move(image)), fileGuid);
    return 1;
}

void CGetDBThumbCmd::Attach(CLiveImageObject* image, const std::string& fileGuid)
{
    if (!m_thumb->GetRecord())
        m_thumb->SetRecord(image);
    if (m_collection)
        (void)m_collection->NotifyChanged(fileGuid.c_str());
}
