#pragma once

#include <functional>
#include <string>
#include <vector>

// Checks the files picked for an album before they are stored as its files,
// from the last to the first, until asked to stop: a GUID without a record,
// or whose picture size is missing and cannot be read from the file, leaves
// the list; a record without its size gets it. The progress is told as
// (files checked, files in the list). Answers how many GUIDs left the list.
// Waits for the database: never on its thread.
int VerifyAlbumFileList(std::vector<std::string>& fileGuids, const std::function<bool()>& stop,
                        const std::function<void(int position, int range)>& progress);
