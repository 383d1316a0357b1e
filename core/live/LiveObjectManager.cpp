/*
 * Keeps a multimap from key to object pointer in step with the manager pointer inside the object.
 * Add writes both, Remove and the destructor undo both under the manager's lock, and Find and
 * GetCount read the map under that same lock. No reference is taken for an entry, so an object has
 * to leave the map before it is freed, as DestroyObject arranges.
 */
#include "core/live/LiveObjectManager.h"

#include "core/live/LiveObject.h"

CLiveObjectManager::~CLiveObjectManager()
{
    const ScopedObjectLock lock(this);
    // Objects that outlive the manager must not reach back into it.
    for (auto& [key, object] : m_objects)
        object->m_manager.store(nullptr, std::memory_order_release);
    m_objects.clear();
}

void CLiveObjectManager::Add(CLiveObject* object)
{
    if (!object)
        return;
    // An object has one manager: a stale entry elsewhere would outlive it.
    if (CLiveObjectManager* previous = object->GetManager())
        previous->Remove(object);
    // Taken only after the previous manager's Remove has returned, so this call never holds two
    // manager locks, which share one rank.
    const ScopedObjectLock lock(this);
    m_objects.emplace(object->GetKey(), object);
    object->m_manager.store(this, std::memory_order_release);
    object->m_refCount.store(0, std::memory_order_relaxed);
}

bool CLiveObjectManager::Remove(CLiveObject* object)
{
    if (!object)
        return true;
    const ScopedObjectLock lock(this);
    auto [first, last] = m_objects.equal_range(object->GetKey());
    for (; first != last; ++first) {
        if (first->second == object) {
            m_objects.erase(first);
            break;
        }
    }
    object->m_manager.store(nullptr, std::memory_order_release);
    return true;
}

bool CLiveObjectManager::DestroyObject(CLiveObject* object)
{
    Remove(object);
    // A null object is harmless: Remove answers true for it and deleting null does nothing.
    delete object;
    return true;
}

CLiveObject* CLiveObjectManager::Find(const char* key) const
{
    GuidKey wanted;
    wanted.SetText(key);
    const ScopedObjectLock lock(this);
    // lower_bound: equal keys stay in registration order.
    const auto found = m_objects.lower_bound(wanted);
    if (found == m_objects.end() || LiveKeyLess()(wanted, found->first))
        return nullptr;
    return found->second;
}

std::size_t CLiveObjectManager::GetCount() const
{
    const ScopedObjectLock lock(this);
    return m_objects.size();
}
