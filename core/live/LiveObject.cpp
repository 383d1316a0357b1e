/*
 * Counts references to live objects and destroys an object at its last Release. The count starts
 * at 0, so a holder must call AddRef before it may call Release.
 */
#include "core/live/LiveObject.h"

#include "core/live/LiveObjectManager.h"

CLiveObject::CLiveObject(const char* key)
{
    m_key.SetText(key);
}

long CLiveObject::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

long CLiveObject::Release()
{
    // Acquire and release order lets the destroying thread see what other holders wrote before
    // letting go.
    const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        if (CLiveObjectManager* manager = GetManager())
            manager->DestroyObject(this);
        else
            delete this;
    }
    return count;
}

void ReleaseObjectVector(const std::vector<CLiveObject*>& objects)
{
    for (CLiveObject* object : objects) {
        if (object)
            object->Release();
    }
}

void ReleaseLiveObjects(std::vector<CLiveObject*>& objects)
{
    ReleaseObjectVector(objects);
    objects.clear();
}
