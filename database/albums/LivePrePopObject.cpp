/*
 * Holds the values of one album entry behind the object's own mutex, so an entry can be filled on
 * one thread while another reads it. RemoveNetworkAlbums empties a collection of such entries
 * along with the albums made from them. It gathers the album GUIDs first, since they are stored
 * nowhere but in the entries it removes last.
 */
#include "database/albums/LivePrePopObject.h"

#include "core/live/BaseCollection.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"

#include <string>
#include <utility>
#include <vector>

void CLivePrePopObject::FreeRecord()
{
    // No record is ever attached: the entry's values live in the object itself.
}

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
    // The byte is unsigned, so it widens without a sign: 255 reads back as 255, not -1.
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

void RemoveNetworkAlbums(CBaseCollection& entries)
{
    std::vector<CLiveObject*> objects;
    entries.GetObjects(objects);
    std::vector<std::string> albums;
    for (CLiveObject* const object : objects) {
        // An object of another type, or an entry without an album yet, adds no GUID here but still
        // goes with RemoveAll below.
        const auto* const entry = dynamic_cast<CLivePrePopObject*>(object);
        if (std::string albumGuid = entry ? entry->GetAlbumGuid() : std::string(); !albumGuid.empty())
            albums.push_back(std::move(albumGuid));
    }
    // The GUIDs are copies, so nothing below touches the objects after this.
    ReleaseLiveObjects(objects);
    // One command for all: the server-response thread may wait for one only.
    if (!albums.empty())
        (void)DB_DeleteAlbums(albums);
    if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
        for (const std::string& albumGuid : albums)
            (void)own->RemoveByKey(albumGuid.c_str());
    entries.RemoveAll();
}
