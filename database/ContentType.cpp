#include "database/ContentType.h"

#include "core/PathHelpers.h"
#include "platform/NameFold.h"

#include <algorithm>
#include <array>

namespace {

// Pictures the program decodes itself; ".ZRP" is the program's own package.
constexpr std::array<std::string_view, 19> BuiltInImageExtensions = {
    ".JPG", ".JPE", ".JPEG", ".ZRP", ".TIF", ".TIFF", ".BMP", ".PNG", ".PSD", ".TGA",
    ".PCX", ".WMF", ".EMF", ".PGM", ".PPM", ".PIC", ".PICT", ".SGI", ".IFF",
};

// Until media plug-ins answer for their files, the media type of the common
// audio and video extensions is known by name.
constexpr std::array<std::string_view, 11> AudioExtensions = {
    ".MP3", ".WAV", ".WMA", ".M4A", ".AAC", ".OGG", ".FLAC", ".MID", ".MIDI", ".AIF", ".AIFF",
};
constexpr std::array<std::string_view, 12> VideoExtensions = {
    ".AVI", ".MPG", ".MPEG", ".WMV", ".ASF", ".MOV", ".QT", ".MP4", ".M4V", ".MKV", ".3GP", ".WEBM",
};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view extension)
{
    const std::string folded = platform::FoldName(extension);
    return std::find(list.begin(), list.end(), folded) != list.end();
}

} // namespace

bool IsBuiltInImageExtension(std::string_view extension)
{
    return Contains(BuiltInImageExtensions, extension);
}

std::string GetContentTypeFlag(const std::string& path)
{
    std::string name;
    if (path.empty() || !GetFileExtension(path, name))
        return "0000";
    std::string extension(1, '.');
    extension += name;
    if (IsBuiltInImageExtension(extension))
        return "0001";
    if (Contains(AudioExtensions, extension))
        return "0002";
    if (Contains(VideoExtensions, extension))
        return "0003";
    return "0000";
}
