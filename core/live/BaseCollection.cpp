/*
 * Ties a collection to the manager that its new objects are registered with, and offers helpers to
 * empty a collection and to find a contact. The manager pointer and its ownership flag change
 * together under the object lock. An owned manager is deleted when replaced or when the collection
 * ends.
 */
#include "core/live/BaseCollection.h"

#include "core/live/LiveObject.h"
#include "core/live/LiveObjectManager.h"

#include <memory>

std::atomic<CBaseCollection*> ContactCollection{nullptr};

CBaseCollection::~CBaseCollection()
{
    if (m_owned)
        delete m_manager;
}

void CBaseCollection::SetManager(CLiveObjectManager* manager, bool owned)
{
    const ScopedObjectLock lock(this);
    // Passing the same manager again only changes the ownership flag; deleting it here would leave
    // the pointer stored below dangling.
    if (m_owned && m_manager != manager)
        delete m_manager;
    m_manager = manager;
    m_owned = owned;
}

int CBaseCollection::AddObject(CLiveObject* object)
{
    CLiveObjectManager* const manager = GetManager();
    if (!object || !manager)
        return -1;
    manager->Add(object);
    return Add(object);
}

int CBaseCollection::InsertObject(CLiveObject* object)
{
    if (!object)
        return -1;
    return Add(object);
}

CLiveObjectManager* CBaseCollection::GetManager()
{
    const ScopedObjectLock lock(this);
    return m_manager;
}

CSelfManagedCollection* CSelfManagedCollection::Create(const char* key)
{
    // Held by a unique_ptr until complete, so an exception while the manager is made does not leak
    // the collection.
    auto collection = std::unique_ptr<CSelfManagedCollection>(new CSelfManagedCollection(key));
    collection->SetManager(new CLiveObjectManager, true);
    return collection.release();
}

CSelfManagedCollection::~CSelfManagedCollection()
{
    RemoveAll();
}

void ClearCollection(CLiveCollection* collection, bool callEach)
{
    if (!collection)
        return;
    collection->SetNotify(false);
    const std::unique_ptr<int[]> ids = collection->GetIdArray();
    if (!ids)
        return;
    // Element 0 is the count and the ids follow: {2, 7, 9} means ids 7 and 9. Walking this array
    // lets the loop remove entries as it goes.
    for (int i = 1; i <= ids[0]; ++i) {
        const int id = ids[static_cast<std::size_t>(i)];
        CLiveObject* object = nullptr;
        if (!collection->GetObjectById(id, &object))
            continue;
        if (callEach) {
            if (auto* container = dynamic_cast<CLiveContainerObject*>(object))
                container->FreeRecord();
        }
        // Gives back the reference that the lookup added, not the collection's own.
        object->Release();
        collection->RemoveById(id);
    }
}

CLiveObject* FindContactObject(const char* userGuid)
{
    // Loaded once, so the null test and the call below use the same pointer even if the
    // application clears the global meanwhile.
    CBaseCollection* const contacts = ContactCollection.load();
    if (!contacts || !userGuid)
        return nullptr;
    GuidKey key;
    key.SetText(userGuid);  // the first 32 characters
    CLiveObject* object = nullptr;
    return contacts->GetObjectByKey(key.text, &object) ? object : nullptr;
}
