#pragma once

#include "core/live/CacheStringToPtr.h"
#include "core/threads/RankedMutex.h"

#include <mutex>
#include <string>
#include <vector>

// The application's watched folders: WatchedFolderGUID text to an owned
// CT_WatchedLocalFolderList record. The database thread fills it and the
// windows and the watched-folder worker read it, so every use of the map
// holds Lock(). Under it only the records' own locks are taken; a fill reads
// its rows first and takes it only to hand them over.
class CCacheWatched : public CCacheStringToPtr {
public:
    CCacheWatched() = default;
    ~CCacheWatched() override;

    // Frees every record and empties the map, under the lock.
    void RemoveAll() override;

    // Whether some record names the folder, ignoring case.
    [[nodiscard]] bool ContainsFolder(const std::string& folderGuid) const;
    // The non-empty WatchedFolderGUIDs of the records, copied under the lock
    // so that the caller can work through them without holding it.
    std::vector<std::string> FolderGuids() const;
    // Moves every record of the map into this cache, replacing (and freeing)
    // a record of the same key; the map is left empty.
    void TakeRecords(CMapStringToPtr& records);

    [[nodiscard]] std::unique_lock<RankedMutex> Lock() const { return std::unique_lock(m_lock); }

private:
    void FreeAllLocked();

    mutable RankedMutex m_lock{LockRanks::kWatchedFolderCache};
};
