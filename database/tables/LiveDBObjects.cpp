#include "database/tables/LiveDBObjects.h"

#include "core/live/BaseCollection.h"

int AddLiveObject(CBaseCollection& collection, std::unique_ptr<CLiveContainerObject> object)
{
    if (!object)
        return -1;
    const int id = collection.AddObject(object.get());
    if (id < 0)
        return -1; // not registered anywhere: the object is still ours to free
    object.release();
    return id;
}
