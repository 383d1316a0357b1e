#pragma once

#include "core/live/CacheStringToPtr.h"

// FileGUID text to an owned file record (CT_FileInfo); the records are
// deleted with the cache.
class CCacheFileGuidToInfoPtr : public CCacheStringToPtr {
public:
    CCacheFileGuidToInfoPtr() = default;
    ~CCacheFileGuidToInfoPtr() override;

    void RemoveAll() override;
};
