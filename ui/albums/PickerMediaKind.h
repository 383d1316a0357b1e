#pragma once

#include <string>

// Whether the album file picker's media kind hides a file of that
// ContentTypeFlag: kind 1 shows pictures, 2 audio, 4 video, 6 audio and
// video (files without a kind hidden too); any other kind hides only the
// files without a kind.
bool IsHiddenByMediaKind(int mediaKind, const std::string& contentTypeFlag);
