/*
 * Lets database tests make file objects without the picture side: the maker puts a file record
 * into a live object under its key and can later find the record again from the object.
 */
#pragma once

#include "database/files/FileObjectMaker.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <memory>

namespace tulk::test {

// A file object as the picture side would make it, minus the picture.
class TestFileObject : public CLiveRecordObject<CT_FileInfo> {
public:
    explicit TestFileObject(const char* key) : CLiveRecordObject(key) {}
};

class TestFileObjectMaker : public IFileObjectMaker {
public:
    std::unique_ptr<CLiveContainerObject> MakeFileObject(const char* key,
                                                         std::unique_ptr<CT_FileInfo> record) override
    {
        auto object = std::make_unique<TestFileObject>(key);
        // The object is created first, so if that throws, the record still belongs to its
        // unique_ptr.
        object->AttachRecord(record.release());
        return object;
    }
    const CT_FileInfo* FileRecordOf(const CLiveObject& object) const override
    {
        // An object of another class yields null instead of being misread.
        const auto* const file = dynamic_cast<const TestFileObject*>(&object);
        return file ? file->GetTableRecord() : nullptr;
    }
};

} // namespace tulk::test
