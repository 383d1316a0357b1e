/*
 * Looks a collection up by key in the live manager and falls back to creating a self-managed one.
 */
#include "core/FindOrCreateCollection.h"

#include "core/BaseCollection.h"
#include "core/Guid.h"
#include "core/LiveCollectionManager.h"

CLiveCollection* FindOrCreateCollection(const char* key, int* found)
{
    GuidKey name;
    name.SetText(key);
    if (const CLiveCollectionManager* manager = CLiveCollectionManager::GetInstance()) {
        if (CLiveCollection* collection = manager->FindCollection(name.text)) {
            if (found)
                *found = 1;
            return collection;
        }
    }
    // Reached with no manager as well as no match; found may be null.
    if (found)
        *found = 0;
    return CSelfManagedCollection::Create(name.text);
}
