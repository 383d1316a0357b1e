#include "imaging/LiveThumbObject.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageObject.h"

#include <utility>

CLiveThumbObject::~CLiveThumbObject()
{
    delete m_pFileRecord;
}

// The picture pointer is set by a decode thread and read by the window that
// paints the object, so it is only ever read and written atomically.
std::atomic_ref<CObject*> CLiveThumbObject::Picture() const
{
    // Reading through the reference changes nothing, also in a const call.
    return std::atomic_ref<CObject*>(const_cast<CObject*&>(m_pRecord));
}

void CLiveThumbObject::FreeRecord()
{
    delete std::exchange(m_pFileRecord, nullptr);
    Picture().store(nullptr, std::memory_order_release);
}

const CTextField& CLiveThumbObject::KeyColumn(const CT_FileInfo& record)
{
    return record.FileGUID;
}

CLiveImageObject* CLiveThumbObject::GetImage() const
{
    return dynamic_cast<CLiveImageObject*>(Picture().load(std::memory_order_acquire));
}

void CLiveThumbObject::AttachImage(CLiveImageObject* image)
{
    CObject* none = nullptr;
    (void)Picture().compare_exchange_strong(none, image, std::memory_order_acq_rel);
}

void CLiveThumbObject::ShowImage(CLiveImageObject* image, CBaseCollection* collection)
{
    if (image)
        (void)image->GetBitmap(); // one that does not decode shows as pending
    AttachImage(image);
    TellChanged(collection);
}

void CLiveThumbObject::TellChanged(CBaseCollection* collection) const
{
    if (!collection)
        return;
    // The window that asked may have dropped its collection since: only a
    // collection still registered is told. A collection without the object
    // has nobody to tell.
    if (const CLiveCollectionManager* const manager = CLiveCollectionManager::GetInstance())
        (void)manager->NotifyChangedIfRegistered(collection, GetKey().c_str());
    else
        (void)collection->NotifyChanged(GetKey().c_str());
}

void CLiveThumbObject::ReleaseImage()
{
    // The picture belongs to the image cache, which empties stale pictures
    // under its own lock; the object only lets go of it.
    Picture().store(nullptr, std::memory_order_release);
}
