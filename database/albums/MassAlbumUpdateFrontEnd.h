#pragma once

#include "database/albums/MassAlbumUpdateCmd.h"

#include <functional>
#include <string>
#include <vector>

class CBaseCollection;

// Runs CMassAlbumUpdateCmd on the items as one immediate command: the
// listing lands in one transaction, committed when the call returns. Nothing
// on the database thread itself (it would wait for itself). meanwhile, when
// given, is called on the calling thread while the command runs (also when it
// cannot run): work of the caller's that neither the items nor the filler
// reach, such as making the live objects of the files the filler writes.
void DB_MassAlbumUpdate(const std::vector<MassAlbumItem>& items, const std::string& albumGuid,
                        CBaseCollection* collection, MassAlbumFiller filler = {},
                        const std::function<void()>& meanwhile = {});
