/*
 * Builds the thumbnail object that stands for one search hit.
 */
#include "imaging/LocalSearchHitMaker.h"

#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"

std::unique_ptr<CLiveContainerObject> CLocalSearchHitMaker::MakeSearchHit(const char* key,
                                                                          std::unique_ptr<CT_FileInfo> record)
{
    auto hit = std::make_unique<CLiveThumbObject>(key);
    // Ownership passes here: the object's destructor deletes the record, so the unique_ptr has to
    // let go of it.
    hit->SetFileRecord(record.release());
    return hit;
}
