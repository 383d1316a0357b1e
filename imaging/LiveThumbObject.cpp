#include "imaging/LiveThumbObject.h"

#include "core/BaseCollection.h"
#include "database/Tables.h"
#include "imaging/LiveImageObject.h"

#include <utility>

CLiveThumbObject::~CLiveThumbObject()
{
    delete m_pFileRecord;
}

void CLiveThumbObject::FreeRecord()
{
    delete std::exchange(m_pFileRecord, nullptr);
    m_pRecord = nullptr;
}

const CTextField& CLiveThumbObject::KeyColumn(const CT_FileInfo& record)
{
    return record.FileGUID;
}

CLiveImageObject* CLiveThumbObject::GetImage() const
{
    return dynamic_cast<CLiveImageObject*>(m_pRecord);
}

void CLiveThumbObject::ShowImage(CLiveImageObject* image, CBaseCollection* collection)
{
    if (!m_pRecord)
        m_pRecord = image;
    if (collection)
        (void)collection->NotifyChanged(GetKey().c_str()); // a collection without the object has nobody to tell
}

void CLiveThumbObject::ReleaseImage()
{
    // The picture belongs to the image cache, which empties stale pictures
    // under its own lock; the object only lets go of it.
    m_pRecord = nullptr;
}
