#pragma once

#include <string>

// A file name a contact gave, made safe to create in the download folder:
// only its last path component, without control characters, at most 255
// bytes (cut on a UTF-8 boundary, the extension kept). "" when nothing
// usable is left ("", "." and "..").
std::string SafeDownloadName(const std::string& contactName);

// Moves a received file into the folder under the safe form of the name,
// never replacing a file: a clash is numbered "<stem> (2)<ext>", "(3)", ...
// A move across file systems copies, then removes the temporary file. True
// with the final path; false leaves nothing in the folder (the temporary
// file stays the caller's).
[[nodiscard]] bool MoveIntoDownloadFolder(const std::string& tempPath, const std::string& folder,
                                          const std::string& contactName, std::string& finalPath);
