#pragma once

#include <string>

// One volatile entry of the media file cache as the enumerations list it.
// storedFileGuid names the entry alone (the other fields are shared by every
// variant of a source file), so single-entry removals key on it.
struct MediaCacheEntry {
    std::string path;
    std::string fileGuid;
    std::string fileDate; // the date of the source file the copy was made from
    int width = 0;
    int height = 0;
    std::string lastUsedDate;
    std::string contentTypeFlag;
    std::string storedFileGuid;
};
