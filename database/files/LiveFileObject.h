#pragma once

#include "core/live/LiveObject.h"

class CT_FileInfo;

// A live object that shows one file and carries its FileInfo record: the
// picture side's thumbnail object as the database and the windows see it.
class CLiveFileObject : public CLiveContainerObject {
public:
    using CLiveContainerObject::CLiveContainerObject;

    // The file record the object carries, or null.
    virtual CT_FileInfo* GetFileRecord() const = 0;
};
