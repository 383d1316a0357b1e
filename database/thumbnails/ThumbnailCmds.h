#pragma once

#include "core/threads/LiveCmd.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the stored thumbnail of a file from the thumbnail database into the
// session's image cache and gives the caller a copy of the cached bytes (the
// cache may free its own on another thread at any time). Answers 1 when the
// thumbnail is cached; 0 (bytes empty) for an empty FileGUID, a file without
// a stored thumbnail, bytes that are no picture, or no image cache. A null
// out pointer is refused.
class CGetDBThumbFromFileGuidCmd : public CLiveCmd {
public:
    CGetDBThumbFromFileGuidCmd(std::string fileGuid, std::vector<std::uint8_t>* bytes);
    [[nodiscard]] int Execute() override;

private:
    std::string m_fileGuid;
    std::vector<std::uint8_t>* m_bytes;
};
