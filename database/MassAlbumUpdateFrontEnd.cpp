/*
 * Runs one mass album update command between a begin and a commit, and does nothing on the
 * database thread or when the begin does not answer 1.
 */
#include "database/MassAlbumUpdateFrontEnd.h"

#include "database/DBDispatch.h"
#include "database/DBFrontEnd.h"

void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection)
{
    if (OnDatabaseThread() || DB_BeginTransaction(true) != 1)
        return;
    CMassAlbumUpdateCmd command(&items, albumGuid, collection);
    (void)RunDbCommandNow(command);
    (void)DB_CommitTransaction(true);
}
