#pragma once

#include "database/albums/MassAlbumUpdateCmd.h"

#include <string>
#include <vector>

class CBaseCollection;

// Runs CMassAlbumUpdateCmd on the items as one immediate command: the
// listing lands in one transaction, committed when the call returns. Nothing
// on the database thread itself (it would wait for itself).
void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection, MassAlbumFiller filler = {});
