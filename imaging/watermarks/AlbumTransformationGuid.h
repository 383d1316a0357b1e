#pragma once

#include <string>

// The id of the way an album's pictures are changed before they leave this
// client: the lower-case hexadecimal MD5 of the album's three effective
// watermark GUIDs (small, medium, large) joined, the album's "follow the
// defaults" marker resolved to the default watermarks. The file does not
// enter it; an album the watermark host does not know joins three empty ids.
std::string GetAlbumTransformationGuid(const std::string& fileGuid, const std::string& albumGuid);
// The same id, as a picture request names the album it sees the file in.
std::string AlbumWatermarkSignature(const std::string& albumGuid);
