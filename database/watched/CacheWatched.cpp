/*
 * Guards the owned watched-folder records with one lock, which the public methods take for their
 * whole walk over the map. FreeAllLocked takes none itself, so RemoveAll can call it while already
 * holding the lock.
 */
#include "database/watched/CacheWatched.h"

#include "core/live/Object.h"
#include "database/tables/Tables.h"

#include <algorithm>
#include <cctype>
#include <utility>

CCacheWatched::~CCacheWatched()
{
    FreeAllLocked();
}

void CCacheWatched::RemoveAll()
{
    const auto guard = Lock();
    FreeAllLocked();
}

void CCacheWatched::FreeAllLocked()
{
    DeleteObjects();
}

bool CCacheWatched::ContainsFolder(const std::string& folderGuid) const
{
    const auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        // The four-iterator form also compares lengths, so a GUID that is only the beginning of
        // another does not match.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
        });
    };
    const auto guard = Lock();
    return std::any_of(Map().begin(), Map().end(), [&](const auto& entry) {
        const auto* record = ObjectAs<const CT_WatchedLocalFolderList>(entry.second);
        return record && sameIgnoringCase(record->WatchedFolderGUID.GetValue(), folderGuid);
    });
}

std::vector<std::string> CCacheWatched::FolderGuids() const
{
    std::vector<std::string> guids;
    const auto guard = Lock();
    for (const auto& entry : Map()) {
        const auto* record = ObjectAs<const CT_WatchedLocalFolderList>(entry.second);
        std::string guid = record ? record->WatchedFolderGUID.GetValue() : std::string();
        if (!guid.empty())
            guids.push_back(std::move(guid));
    }
    return guids;
}

void CCacheWatched::TakeRecords(CMapStringToPtr& records)
{
    const auto guard = Lock();
    for (const auto& entry : records) {
        // The record already held under this key is freed first; overwriting the slot would lose
        // the only pointer to it.
        DeleteObjectValue(Map().Lookup(entry.first));
        Map().SetAt(entry.first, entry.second);
    }
    // Ownership has moved, so the source must drop its pointers or each record would have two
    // owners.
    records.RemoveAll();
}
