#pragma once

#include "core/live/LiveObject.h"

class CT_FileInfo;

// A live object that shows one file and carries its FileInfo record: the
// picture side's thumbnail object as the database sees it, so that a file
// rewritten with a new Date can take its stale picture away.
class CLiveFileObject : public CLiveContainerObject {
public:
    using CLiveContainerObject::CLiveContainerObject;

    // The file record the object carries, or null.
    virtual CT_FileInfo* GetFileRecord() const = 0;
    // Detaches the attached picture without freeing it (pictures belong to
    // the image cache); nothing when no picture is attached.
    virtual void ReleaseImage() = 0;
};
