/*
 * Wraps a file's database record in a thumbnail object and finds the record again from such an
 * object.
 */
#include "imaging/AlbumFileObjectMaker.h"

#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"

std::unique_ptr<CLiveContainerObject> CAlbumFileObjectMaker::MakeFileObject(const char* key,
                                                                            std::unique_ptr<CT_FileInfo> record)
{
    auto object = std::make_unique<CLiveThumbObject>(key);
    // The record is given up here; from now on it is reached through the thumbnail object.
    object->SetFileRecord(record.release());
    return object;
}

const CT_FileInfo* CAlbumFileObjectMaker::FileRecordOf(const CLiveObject& object) const
{
    const auto* const thumb = dynamic_cast<const CLiveThumbObject*>(&object);
    // An object of another kind has no file record to show and gives null.
    return thumb ? thumb->GetFileRecord() : nullptr;
}
