/*
 * Builds the update command on the stack, lets the dispatcher run it alongside the caller's other
 * work, and does that work alone when there is no dispatcher.
 */
#include "database/albums/MassAlbumUpdateFrontEnd.h"

#include "database/dispatch/DBDispatch.h"

#include <utility>

void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection, MassAlbumFiller filler,
                        const std::function<void()>& meanwhile)
{
    CMassAlbumUpdateCmd command(&items, albumGuid, collection, std::move(filler));
    if (DBDispatch* const dispatcher = GetDBDispatch())
        (void)dispatcher->RunNowWhile(command, meanwhile);
    else if (meanwhile)
        meanwhile();
}
