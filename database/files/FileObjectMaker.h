#pragma once

#include <memory>

class CLiveContainerObject;
class CLiveObject;
class CT_FileInfo;

// Makes the live object that shows one file of an album (a thumbnail object,
// which the picture side owns), so the database need not know it. The user
// session makes its maker current while the session runs.
class IFileObjectMaker {
public:
    virtual ~IFileObjectMaker() = default;
    // A new object under the key that owns the file record from then on.
    [[nodiscard]] virtual std::unique_ptr<CLiveContainerObject> MakeFileObject(const char* key,
                                                                              std::unique_ptr<CT_FileInfo> record) = 0;
    // The file record an object of the maker's kind carries; null for an
    // object of another kind or one without a record.
    virtual const CT_FileInfo* FileRecordOf(const CLiveObject& object) const = 0;
};

// The maker of the open session, or null outside a session.
IFileObjectMaker* GetFileObjectMaker();
