#include "database/albums/MassAlbumUpdateFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"

void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection)
{
    if (OnDatabaseThread() || DB_BeginTransaction(true) != 1)
        return;
    CMassAlbumUpdateCmd command(&items, albumGuid, collection);
    (void)RunDbCommandNow(command);
    (void)DB_CommitTransaction(true);
}
