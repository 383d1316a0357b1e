/*
 * Moves a stored thumbnail into the image cache: the block GetBlob fills in goes to the cache, and
 * the caller gets a separate copy.
 */
#include "database/thumbnails/ThumbnailCmds.h"

#include "database/tables/LiveDB.h"
#include "database/thumbnails/ThumbnailImageCache.h"

#include <cstdlib>

CGetDBThumbFromFileGuidCmd::CGetDBThumbFromFileGuidCmd(std::string fileGuid, std::vector<std::uint8_t>* bytes)
    : CLiveCmd(kNoCullKey), m_fileGuid(std::move(fileGuid)), m_bytes(bytes)
{
}

int CGetDBThumbFromFileGuidCmd::Execute()
{
    if (!m_bytes)
        return 0;
    // Cleared ahead of the other checks, so the early returns below leave no old bytes.
    m_bytes->clear();
    if (m_fileGuid.empty())
        return 0;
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
    // The cache owns the block from here, even on failure, so nothing is freed afterwards.
    return cache->AddStoredThumbnail(m_fileGuid, stored, storedLength, *m_bytes) ? 1 : 0;
}
