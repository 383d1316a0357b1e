#include "database/ContentType.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

// Pictures the program decodes itself.
constexpr std::array<std::string_view, 17> BuiltInImageExtensions = {
    ".jpg", ".jpeg", ".jpe", ".jfif", ".bmp", ".dib", ".png", ".gif", ".tif",
    ".tiff", ".pcx", ".tga", ".psd", ".pct", ".pict", ".wmf", ".emf",
};

// Until media plug-ins answer for their files, the media type of the common
// audio and video extensions is known by name.
constexpr std::array<std::string_view, 11> AudioExtensions = {
    ".mp3", ".wav", ".wma", ".m4a", ".aac", ".ogg", ".flac", ".mid", ".midi", ".aif", ".aiff",
};
constexpr std::array<std::string_view, 12> VideoExtensions = {
    ".avi", ".mpg", ".mpeg", ".wmv", ".asf", ".mov", ".qt", ".mp4", ".m4v", ".mkv", ".3gp", ".webm",
};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view extension)
{
    return std::find(list.begin(), list.end(), extension) != list.end();
}

} // namespace

std::string GetContentTypeFlag(const std::string& path)
{
    if (path.empty())
        return "0000";
    // The extension belongs to the file name, not to a dotted folder above it.
    const size_t nameStart = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart) ||
        dot + 1 == path.size())
        return "0000";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (Contains(BuiltInImageExtensions, extension))
        return "0001";
    if (Contains(AudioExtensions, extension))
        return "0002";
    if (Contains(VideoExtensions, extension))
        return "0003";
    return "0000";
}
