#include "database/albums/MassAlbumUpdateFrontEnd.h"

#include "database/dispatch/DBDispatch.h"

void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection)
{
    CMassAlbumUpdateCmd command(&items, albumGuid, collection);
    (void)RunDbCommandNow(command);
}
