/*
 * Looks up the current ISearchHitMaker through CurrentInstance on each call.
 */
#include "database/SearchHitMaker.h"

#include "core/CurrentInstance.h"

ISearchHitMaker* GetSearchHitMaker()
{
    return CurrentInstance<ISearchHitMaker>::Get();
}
