#include "database/thumbnails/ThumbnailCmds.h"

#include "database/tables/LiveDB.h"
#include "database/thumbnails/ThumbnailImageCache.h"

#include <cstdlib>

CGetDBThumbFromFileGuidCmd::CGetDBThumbFromFileGuidCmd(std::string fileGuid, const void** bytes, int* length)
    : CLiveCmd(kNoCullKey), m_fileGuid(std::move(fileGuid)), m_bytes(bytes), m_length(length)
{
}

int CGetDBThumbFromFileGuidCmd::Execute()
{
    if (m_fileGuid.empty() || !m_bytes || !m_length)
        return 0;
    *m_bytes = nullptr;
    *m_length = 0;
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    IThumbnailImageCache* const cache = GetThumbnailImageCache();
    if (!thumbs || !cache)
        return 0;
    const CT_FileGUIDToThumbnail row;
    void* stored = nullptr;
    int storedLength = 0;
    if (!thumbs->GetBlob(row, &row.Thumbnail, &row.FileGUID, m_fileGuid, &stored, &storedLength) || !stored
        || storedLength <= 0) {
        std::free(stored);
        return 0;
    }
    int cachedLength = 0;
    const void* const cached = cache->AddStoredThumbnail(m_fileGuid, stored, storedLength, &cachedLength);
    if (!cached)
        return 0;
    *m_bytes = cached;
    *m_length = cachedLength;
    return 1;
}
