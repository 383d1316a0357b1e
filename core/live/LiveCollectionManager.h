#pragma once

#include "core/live/LockPolicy.h"
#include "core/threads/RankedMutex.h"

#include <vector>

class CLiveCollection;
class CLiveObject;

// Knows every collection made while it is current, in order of
// construction, so any subsystem can find one by its key. Collections
// register themselves. Its class lock ranks below every collection's lock.
class CLiveCollectionManager
    : public LockPolicy_ClassLevel<CLiveCollectionManager, &LockRanks::kCollectionManager> {
public:
    CLiveCollectionManager() = default;
    // Collections that outlive it stay usable and are simply not found.
    virtual ~CLiveCollectionManager();
    CLiveCollectionManager(const CLiveCollectionManager&) = delete;
    CLiveCollectionManager& operator=(const CLiveCollectionManager&) = delete;

    // The manager of the user session (CUserSession owns it); null while no
    // session is open.
    static CLiveCollectionManager* GetInstance();

    void Register(CLiveCollection* collection);
    void Unregister(CLiveCollection* collection);
    // The first collection whose key is the name, ignoring letter case; null
    // when none. No reference is added: the owner decides its life.
    CLiveCollection* FindCollection(const char* name) const;
    // NotifyChanged on every collection; true when one knew the key.
    [[nodiscard]] bool NotifyChangedEverywhere(const char* key) const;
    // The key's object in every collection that holds it, each with a
    // reference of the caller's.
    void GetObjectsByKey(const char* key, std::vector<CLiveObject*>& out) const;
    // Removes the key's objects from every collection; true when one held it.
    bool RemoveByKeyEverywhere(const char* key) const;
    // NotifyChanged on the collection only while it is still registered
    // here: for work that ends after the window that asked for it may have
    // dropped the collection. True when the collection knew the key.
    [[nodiscard]] bool NotifyChangedIfRegistered(const CLiveCollection* collection, const char* key) const;
    // RemoveByKey on the collection only while it is still registered here,
    // for the same kind of work; true when it held the key.
    bool RemoveByKeyIfRegistered(const CLiveCollection* collection, const char* key) const;

private:
    std::vector<CLiveCollection*> m_collections;
};
