/*
 * Looks for a thumbnail's picture in the cheapest place first: the image cache, then the stored
 * row, and last a decode queued for the image dispatcher. The first two show the picture at once;
 * the decode command takes the thumbnail object and collection along to do so later.
 */
#include "imaging/GetDBThumbCmd.h"

#include "database/tables/LiveDB.h"
#include "imaging/ImageDecodeCmd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/StoredThumbnail.h"

#include <memory>
#include <thread>
#include <utility>

CGetDBThumbCmd::CGetDBThumbCmd(std::string requesterKey, CLiveThumbObject* thumb, CBaseCollection* collection,
                               Dispatcher* database, CLiveImageCache* cache, ImageDispatch* images,
                               const CLiveImageDescriptor& descriptor)
    : CLiveCmd(kNoCullKey), m_requesterKey(std::move(requesterKey)), m_thumb(thumb), m_collection(collection),
      m_database(database), m_cache(cache), m_images(images), m_descriptor(descriptor)
{
}

int CGetDBThumbCmd::Execute()
{
    // The cache is required because a stored picture is shown from there.
    if (!m_thumb || !m_thumb->GetFileRecord() || !m_cache)
        return 0;
    const std::string fileGuid = m_thumb->GetFileRecord()->FileGUID.GetValue();
    if (CLiveImageObject* const cached = m_cache->Lookup(m_descriptor)) {
        m_thumb->ShowImage(cached, m_collection);
        return 1;
    }
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    if (!thumbs)
        return 0;
    std::unique_ptr<CLiveImageObject> image;
    switch (ReadStoredThumbnail(*thumbs, fileGuid, m_descriptor, image)) {
    case StoredThumbnail::kNotStored:
        return RequestDecode();
    // An empty row counts as an answer: nothing is shown and no decode is asked for.
    case StoredThumbnail::kEmpty:
        return 1;
    case StoredThumbnail::kUnreadable:
        return 0;
    case StoredThumbnail::kFound:
        break;
    }
    // The cache takes the image over, and the thumbnail object is shown the pointer the cache
    // gives back.
    m_thumb->ShowImage(m_cache->Add(m_descriptor, std::move(image)), m_collection);
    return 1;
}

int CGetDBThumbCmd::RequestDecode()
{
    if (!m_images)
        return 0;
    auto decode = std::make_unique<CImageDecodeCmd>(m_requesterKey, m_thumb.get(), m_collection, m_database,
                                                    m_cache, m_descriptor);
    // Asked first so that one variant is not decoded twice; the command made above is then freed
    // unused.
    if (m_images->DispatchHasImageRequest(&m_descriptor)) {
        // The queued request shows the picture; let the image worker go on.
        std::this_thread::yield();
        return 1;
    }
    (void)m_images->PostHead(std::move(decode)); // one refused is freed: the view asks again when it draws
    return 1;
}
