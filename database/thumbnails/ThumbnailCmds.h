#pragma once

#include "core/threads/LiveCmd.h"

#include <string>

// Reads the stored thumbnail of a file from the thumbnail database into the
// session's image cache and points the caller's variables at the cached
// bytes, which stay the cache's: the caller only reads them. Answers 1 when
// the thumbnail is cached; 0 (bytes null, length 0) for an empty FileGUID,
// a file without a stored thumbnail, bytes that are no picture, or no
// image cache. Null out pointers are refused and left alone.
class CGetDBThumbFromFileGuidCmd : public CLiveCmd {
public:
    CGetDBThumbFromFileGuidCmd(std::string fileGuid, const void** bytes, int* length);
    [[nodiscard]] int Execute() override;

private:
    std::string m_fileGuid;
    const void** m_bytes;
    int* m_length;
};
