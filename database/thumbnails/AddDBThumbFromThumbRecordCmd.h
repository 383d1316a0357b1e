#pragma once

#include "core/threads/LiveCmd.h"

class CT_FileGUIDToThumbnail;

// Stores a thumbnail the caller already has: inserts its row (every column
// but the JPEG) into the thumbnail database, then binds the bytes as the
// row's Thumbnail and counts the write. The record and the bytes stay the
// caller's. Answers 0 for a null record or bytes, a length below 1 or a
// failed insert; 1 when the bytes were stored and counted. A row whose
// bytes could not be stored stays without them.
class CAddDBThumbFromThumbRecordCmd : public CLiveCmd {
public:
    CAddDBThumbFromThumbRecordCmd(const CT_FileGUIDToThumbnail* record, const void* bytes, int length);
    [[nodiscard]] int Execute() override;

private:
    const CT_FileGUIDToThumbnail* m_record;
    const void* m_bytes;
    int m_length;
};
