#include "imaging/LiveThumbObject.h"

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
