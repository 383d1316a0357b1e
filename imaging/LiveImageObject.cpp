#include "imaging/LiveImageObject.h"

#include <cstdlib>

CLiveImageObject::~CLiveImageObject()
{
    std::free(m_pData);
}

void CLiveImageObject::SetData(void* bytes, std::uint32_t count)
{
    if (bytes != m_pData)
        std::free(m_pData);
    m_pData = bytes;
    m_size = count;
}

void CLiveImageObject::FreeData()
{
    std::free(m_pData);
    m_pData = nullptr;
}

void CLiveImageObject::Reset()
{
    FreeData();
    m_size = 0;
    m_width = 0;
    m_height = 0;
    m_guidText.clear();
}
