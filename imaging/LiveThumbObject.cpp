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

CLiveImageObject* CLiveThumbObject::GetImage() const
{
    return dynamic_cast<CLiveImageObject*>(m_pRecord);
}
