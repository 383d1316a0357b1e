/*
 * Owns objects by text key and walks them with a single cursor. Create must succeed before
 * anything can be stored; without a map, lookups find nothing and walks end at once.
 */
#include "core/live/FilePtrList.h"

#include "core/live/Object.h"

#include <new>

CFilePtrList::~CFilePtrList()
{
    DeleteAll();
}

int CFilePtrList::Create()
{
    if (!m_map)
        m_map.reset(new (std::nothrow) CMapStringToPtr);
    return m_map ? 1 : 0;
}

int CFilePtrList::SetAt(const std::string& key, CObject* object)
{
    if (!m_map || !object)
        return 0;
    // The list owns what it holds: an object replaced under its key (two
    // records of one name, say) would otherwise be lost.
    CObject* const replaced = Lookup(key);
    m_map->SetAt(key, object);
    // Storing the same object again under its key must not delete it; for a new key this deletes
    // null, which does nothing.
    if (replaced != object)
        delete replaced;
    return 1;
}

CObject* CFilePtrList::Lookup(const std::string& key) const
{
    return m_map ? static_cast<CObject*>(m_map->Lookup(key)) : nullptr;
}

int CFilePtrList::BeginIteration()
{
    if (!m_map || m_map->IsEmpty()) {
        m_cursor.reset();
        return 0;
    }
    m_cursor = m_map->begin();
    return 1;
}

int CFilePtrList::GetNext(std::string& key, CObject*& object)
{
    if (!m_cursor)
        return 0;
    auto& it = *m_cursor;
    key = it->first;
    object = static_cast<CObject*>(it->second);
    // Steps on before returning, so after the last entry the cursor is already gone and the next
    // call answers 0.
    if (++it == m_map->end())
        m_cursor.reset();
    return object ? 1 : 0;
}

void CFilePtrList::RemoveAll(bool deleteObjects)
{
    // Emptying the map invalidates the cursor's iterator, so the walk ends first.
    m_cursor.reset();
    if (!m_map)
        return;
    if (deleteObjects) {
        for (const auto& [key, value] : *m_map)
            delete static_cast<CObject*>(value);
    }
    m_map->RemoveAll();
}
