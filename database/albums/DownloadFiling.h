#pragma once

#include <memory>
#include <optional>
#include <string>

class CT_FileInfo;

// Where a contact's file that arrived whole is filed: the record this
// member holds of it and the local download album it goes into, the first
// of type "0007" (private files) when an album holding it is private ("0003",
// "0007" or "0009"), else the first of type "0008" (public files). An empty
// album GUID when there is no such album.
struct DownloadFiling {
    // Null when the database holds no record of the file (a search hit's).
    std::unique_ptr<CT_FileInfo> record;
    std::string albumGuid;
};

// One command for any thread: nothing when it could not run.
[[nodiscard]] std::optional<DownloadFiling> DB_ReadDownloadFiling(const std::string& fileGuid);
