#include "database/watched/CacheWatched.h"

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
    for (const auto& entry : Map())
        delete static_cast<CT_WatchedLocalFolderList*>(entry.second);
    Map().RemoveAll();
}

bool CCacheWatched::ContainsFolder(const std::string& folderGuid) const
{
    const auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
        });
    };
    const auto guard = Lock();
    return std::any_of(Map().begin(), Map().end(), [&](const auto& entry) {
        const auto* record = static_cast<const CT_WatchedLocalFolderList*>(entry.second);
        return sameIgnoringCase(record->WatchedFolderGUID.GetValue(), folderGuid);
    });
}

std::vector<std::string> CCacheWatched::FolderGuids() const
{
    std::vector<std::string> guids;
    const auto guard = Lock();
    for (const auto& entry : Map()) {
        std::string guid = static_cast<const CT_WatchedLocalFolderList*>(entry.second)->WatchedFolderGUID.GetValue();
        if (!guid.empty())
            guids.push_back(std::move(guid));
    }
    return guids;
}

void CCacheWatched::TakeRecords(CMapStringToPtr& records)
{
    const auto guard = Lock();
    for (const auto& entry : records) {
        delete static_cast<CT_WatchedLocalFolderList*>(Map().Lookup(entry.first));
        Map().SetAt(entry.first, entry.second);
    }
    records.RemoveAll();
}
