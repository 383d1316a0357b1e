#include "database/albums/MassAlbumUpdateFrontEnd.h"

#include "database/dispatch/DBDispatch.h"

#include <utility>

void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection, MassAlbumFiller filler)
{
    CMassAlbumUpdateCmd command(&items, albumGuid, collection, std::move(filler));
    (void)RunDbCommandNow(command);
}
