#pragma once

#include <functional>
#include <string>
#include <vector>

// Files the member picked on disk: each folder of the picks is listed as the
// disk file picker lists it, so that every shown media file has its row; the
// FileGUIDs of the picks, each once. Picks that are no picture, sound or
// video are passed over. UI thread; waits for single database commands only.
std::vector<std::string> RegisterPickedFiles(const std::vector<std::string>& paths);
// The same, then the picked files linked to the album (stamped, contacts
// told): the number of files linked, or -1 when the album is not one of the
// member's. A given step before the linking may change the list (local
// copies); when it answers false nothing is linked.
int AddPickedFilesToAlbum(const std::vector<std::string>& paths, const std::string& albumGuid,
                          const std::function<bool(std::vector<std::string>& files)>& beforeLinking = nullptr);
