#include "database/albums/LivePrePopObject.h"

std::string CLivePrePopObject::GetName() const
{
    const std::lock_guard lock(m_mutex);
    return m_name;
}

void CLivePrePopObject::SetName(const std::string& name)
{
    const std::lock_guard lock(m_mutex);
    m_name = name;
}

std::int32_t CLivePrePopObject::GetFlag() const
{
    const std::lock_guard lock(m_mutex);
    return m_flag;
}

void CLivePrePopObject::SetFlag(std::uint8_t flag)
{
    const std::lock_guard lock(m_mutex);
    m_flag = flag;
}

std::string CLivePrePopObject::GetLocalPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_localPath;
}

void CLivePrePopObject::SetLocalPath(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    m_localPath = path;
}

std::string CLivePrePopObject::GetAlbumGuid() const
{
    const std::lock_guard lock(m_mutex);
    return m_albumGuid;
}

void CLivePrePopObject::SetAlbumGuid(const std::string& albumGuid)
{
    const std::lock_guard lock(m_mutex);
    m_albumGuid = albumGuid;
}
