/*
 * Sorts a media path into the class of source that reads it. The path is converted to UTF-8,
 * checked for an extension, offered to the QuickTime list and only then compared with fixed
 * extensions, so the list wins where both match.
 */
#include "media/graphs/MediaSourceClass.h"

#include "media/graphs/MediaExtensionLists.h"
#include "platform/NameFold.h"
#include "platform/com/WideText.h"

#include <string>

MediaSourceClass GetMediaSourceClass(std::u16string_view path)
{
    return GetMediaSourceClass(path, GetMediaExtensionLists());
}

MediaSourceClass GetMediaSourceClass(std::u16string_view path, const MediaExtensionLists& lists)
{
    std::string narrow;
    // Paths are UTF-8 inside the program; one that is not well-formed UTF-16
    // names no file we can open.
    if (!platform::Utf16ToUtf8(path, narrow))
        return MediaSource_Other;
    const auto slash = narrow.find_last_of('/');
    const auto dot = narrow.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/clip" has its dot at 1 and its slash
    // at 3, so it has no extension. "clip." ends at its dot and has none either.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == narrow.size())
        return MediaSource_Other;
    if (lists.IsQuickTimeFile(narrow))
        return MediaSource_QuickTime;
    // The extension keeps its dot and is folded to the upper case of the literals below.
    const std::string extension = platform::FoldName(std::string_view(narrow).substr(dot));
    if (extension == ".WMA" || extension == ".WMV" || extension == ".ASF")
        return MediaSource_WindowsMedia;
    if (extension == ".AVI" || extension == ".ZEPA")
        return MediaSource_Avi;
    if (extension == ".MP3")
        return MediaSource_Mp3;
    return MediaSource_Other;
}
