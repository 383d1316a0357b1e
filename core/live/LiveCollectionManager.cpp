/*
 * Keeps a list of non-owning pointers to collections and runs lookups, change notices and removals
 * across them. Collections enter and leave the list from their constructor and destructor, and the
 * class lock guards both the list and each collection's pointer back to the manager. Methods hold
 * that lock while they call into a collection, so locks are taken in the order manager, then
 * collection.
 */
#include "core/live/LiveCollectionManager.h"

#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "core/live/LiveCollection.h"

#include <algorithm>
#include <strings.h>

CLiveCollectionManager::~CLiveCollectionManager()
{
    // Clearing the back pointers under the class lock keeps a collection destroyed later from
    // calling Unregister on a manager that is gone.
    const ScopedClassLock<CLiveCollectionManager> lock;
    for (CLiveCollection* collection : m_collections)
        collection->m_registry = nullptr;
}

CLiveCollectionManager* CLiveCollectionManager::GetInstance()
{
    return CurrentInstance<CLiveCollectionManager>::Get();
}

void CLiveCollectionManager::Register(CLiveCollection* collection)
{
    const ScopedClassLock<CLiveCollectionManager> lock;
    m_collections.push_back(collection);
}

void CLiveCollectionManager::Unregister(CLiveCollection* collection)
{
    const ScopedClassLock<CLiveCollectionManager> lock;
    std::erase(m_collections, collection);
}

CLiveCollection* CLiveCollectionManager::FindCollection(const char* name) const
{
    if (!name)
        return nullptr;
    const ScopedClassLock<CLiveCollectionManager> lock;
    for (CLiveCollection* collection : m_collections) {
        GuidKey key;
        // Copies the key out under the collection's own lock, nested inside the class lock.
        collection->GetKey(&key);
        if (strcasecmp(key.text, name) == 0)
            return collection;
    }
    return nullptr;
}

bool CLiveCollectionManager::NotifyChangedEverywhere(const char* key) const
{
    // Held while the collections are told, so that none is destroyed (its
    // destructor unregisters it) meanwhile; telling only posts.
    const ScopedClassLock<CLiveCollectionManager> lock;
    bool known = false;
    // Goes on after a match, because several collections may hold the same key.
    for (CLiveCollection* collection : m_collections) {
        if (collection->NotifyChanged(key))
            known = true;
    }
    return known;
}

// Appends to out without clearing it, at most one object per collection: the earliest added under
// the key.
void CLiveCollectionManager::GetObjectsByKey(const char* key, std::vector<CLiveObject*>& out) const
{
    // Held as above; a lookup only adds a reference.
    const ScopedClassLock<CLiveCollectionManager> lock;
    for (const CLiveCollection* collection : m_collections) {
        CLiveObject* object = nullptr;
        if (collection->GetObjectByKey(key, &object))
            out.push_back(object);
    }
}

bool CLiveCollectionManager::RemoveByKeyEverywhere(const char* key) const
{
    // Held as above; a removal only posts to the subscribers.
    const ScopedClassLock<CLiveCollectionManager> lock;
    bool known = false;
    for (CLiveCollection* collection : m_collections) {
        // RemoveByKey takes out one object per call, so the loop repeats until no object with that
        // key is left.
        while (collection->RemoveByKey(key))
            known = true;
    }
    return known;
}

bool CLiveCollectionManager::NotifyChangedIfRegistered(const CLiveCollection* collection, const char* key) const
{
    // Held while the collection is told, as above.
    const ScopedClassLock<CLiveCollectionManager> lock;
    // Compares pointer values without dereferencing the argument, which may point to a collection
    // that no longer exists.
    const auto found = std::find(m_collections.begin(), m_collections.end(), collection);
    return found != m_collections.end() && (*found)->NotifyChanged(key);
}

bool CLiveCollectionManager::RemoveByKeyIfRegistered(const CLiveCollection* collection, const char* key) const
{
    // Held while the collection removes, as above.
    const ScopedClassLock<CLiveCollectionManager> lock;
    // A single RemoveByKey call, so one object goes even when several share the key.
    const auto found = std::find(m_collections.begin(), m_collections.end(), collection);
    return found != m_collections.end() && (*found)->RemoveByKey(key);
}
