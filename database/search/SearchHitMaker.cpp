/*
 * Looks up the search hit maker that is current right now.
 */
#include "database/search/SearchHitMaker.h"

#include "core/runtime/CurrentInstance.h"

ISearchHitMaker* GetSearchHitMaker()
{
    return CurrentInstance<ISearchHitMaker>::Get();
}
