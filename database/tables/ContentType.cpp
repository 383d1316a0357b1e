#include "database/tables/ContentType.h"

#include "core/files/PathHelpers.h"
#include "platform/NameFold.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

struct ImageExtension {
    std::string_view extension;
    int typeCode;
};

// Pictures the program decodes itself, with their picture type codes;
// ".ZRP" is the program's own package.
constexpr std::array<ImageExtension, 19> BuiltInImageExtensions = {{
    {".JPG", 5}, {".JPE", 5}, {".JPEG", 5}, {".ZRP", 1000}, {".TIF", 4}, {".TIFF", 4}, {".BMP", 1},
    {".PNG", 6}, {".PSD", 14}, {".TGA", 3}, {".PCX", 10}, {".WMF", 8}, {".EMF", 9}, {".PGM", 11},
    {".PPM", 13}, {".PIC", 2}, {".PICT", 2}, {".SGI", 15}, {".IFF", 16},
}};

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

int BuiltInImageTypeCode(std::string_view extension)
{
    const std::string folded = platform::FoldName(extension);
    const auto found = std::find_if(BuiltInImageExtensions.begin(), BuiltInImageExtensions.end(),
                                    [&](const ImageExtension& entry) { return entry.extension == folded; });
    return found == BuiltInImageExtensions.end() ? 0 : found->typeCode;
}

bool IsBuiltInImageExtension(std::string_view extension)
{
    return BuiltInImageTypeCode(extension) != 0;
}

bool IsSupportedImageFile(const std::string& path, int& typeCode)
{
    typeCode = 0;
    std::string name;
    if (!GetFileExtension(path, name))
        return false;
    typeCode = BuiltInImageTypeCode("." + name);
    return typeCode != 0;
}

std::string ImageTypeCodeText(int typeCode)
{
    const bool known = typeCode == kPluginPictureTypeCode || std::any_of(BuiltInImageExtensions.begin(), BuiltInImageExtensions.end(),
                                   [typeCode](const ImageExtension& entry) { return entry.typeCode == typeCode; });
    if (!known)
        return "0000";
    char text[16];
    std::snprintf(text, sizeof text, "%04d", typeCode);
    return text;
}

std::string GetContentTypeFlag(const std::string& path)
{
    std::string name;
    if (path.empty() || !GetFileExtension(path, name))
        return kContentTypeUnknown;
    std::string extension(1, '.');
    extension += name;
    if (IsBuiltInImageExtension(extension))
        return kContentTypePicture;
    if (Contains(AudioExtensions, extension))
        return kContentTypeAudio;
    if (Contains(VideoExtensions, extension))
        return kContentTypeVideo;
    return kContentTypeUnknown;
}
