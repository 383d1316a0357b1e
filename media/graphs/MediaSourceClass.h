#pragma once

#include <string_view>

// Which source stage reads a file, by its extension.
enum MediaSourceClass : int {
    MediaSource_Other = 0,
    MediaSource_WindowsMedia = 1,
    MediaSource_QuickTime = 2,
    MediaSource_Mp3 = 3,
    MediaSource_Avi = 4,
};

class MediaExtensionLists;

// The class of a path (UTF-16): the movie-source lists first, then the
// fixed extensions (".wma", ".wmv", ".asf"; ".avi", ".zepa"; ".mp3"), in any
// case. A path without an extension is MediaSource_Other.
MediaSourceClass GetMediaSourceClass(std::u16string_view path);
// The same against given lists (the process-wide ones above).
MediaSourceClass GetMediaSourceClass(std::u16string_view path, const MediaExtensionLists& lists);
