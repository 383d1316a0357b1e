#pragma once

#include "database/albums/MassAlbumUpdateCmd.h"

#include <string>
#include <vector>

class CBaseCollection;

// Waits, queues a begin, runs CMassAlbumUpdateCmd on the items immediately
// and queues the matching commit after another wait, so the listing lands
// in one transaction. Nothing is posted when the begin could not be queued,
// and nothing on the database thread itself (it would wait for itself).
void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection);
