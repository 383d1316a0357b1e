#pragma once

#include "core/live/LiveKey.h"
#include "core/live/LockPolicy.h"
#include "core/threads/RankedMutex.h"

#include <map>

class CLiveObject;

// Registers live objects by key and deletes them when their last reference
// goes. Several objects may carry the same key; each has an entry of its own,
// so destroying one never forgets another.
class CLiveObjectManager : public LockPolicy_ObjectLevel<CLiveObjectManager> {
public:
    CLiveObjectManager() : LockPolicy_ObjectLevel(LockRanks::kObjectManager) {}
    // Forgets the entries without deleting the objects; those still held
    // are then deleted by their last release.
    virtual ~CLiveObjectManager();
    CLiveObjectManager(const CLiveObjectManager&) = delete;
    CLiveObjectManager& operator=(const CLiveObjectManager&) = delete;

    // Registers the object with this manager (taking it from the one it
    // had) and sets its count to 0.
    void Add(CLiveObject* object);
    // Erases the object's own entry and clears its manager; true.
    bool Remove(CLiveObject* object);
    // Remove, then delete the object; true.
    bool DestroyObject(CLiveObject* object);

    // The earliest registered object with the key, or null; no reference added.
    CLiveObject* Find(const char* key) const;
    std::size_t GetCount() const;

private:
    std::multimap<GuidKey, CLiveObject*, LiveKeyLess> m_objects;
};
