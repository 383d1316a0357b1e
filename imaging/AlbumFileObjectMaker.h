#pragma once

#include "database/files/FileObjectMaker.h"

// Shows each file of a listed album as a thumbnail object of the file.
class CAlbumFileObjectMaker : public IFileObjectMaker {
public:
    std::unique_ptr<CLiveContainerObject> MakeFileObject(const char* key,
                                                         std::unique_ptr<CT_FileInfo> record) override;
    const CT_FileInfo* FileRecordOf(const CLiveObject& object) const override;
};
