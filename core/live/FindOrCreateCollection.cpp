/*
 * Looks a key up with the current manager and falls back to creating a collection; the key passes
 * through a GuidKey first, so lookup and creation use the same, possibly shortened, text.
 */
#include "core/live/FindOrCreateCollection.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "core/live/LiveCollectionManager.h"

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
    if (found)
        *found = 0;
    return CSelfManagedCollection::Create(name.text);
}
