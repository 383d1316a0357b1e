/*
 * Sorts files into pictures, packages and other media, starting from the extension of the path.
 * The built-in table is searched first, and the plug-ins are asked only when it has no match;
 * without a plug-in registry only the built-in types are recognised. The table and the public
 * extension functions take the extension with its dot, GetFileExtension and the plug-in interface
 * use it without, so the dot is added or removed on the way between them.
 */
#include "database/tables/ContentType.h"

#include "core/files/PathHelpers.h"
#include "database/tables/PluginFileTypes.h"
#include "platform/NameFold.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The extension must be written as FoldName returns it, in upper case and with its dot, because
// the search compares exactly. A code of 0 cannot be used, as it means "not found".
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

// The extension without its dot; empty when it has none.
std::string_view WithoutDot(std::string_view extension)
{
    // A text without a leading dot and a lone "." both come out empty, which the plug-in checks
    // below answer with false.
    if (extension.empty() || extension.front() != '.')
        return {};
    return extension.substr(1);
}

} // namespace

int BuiltInImageTypeCode(std::string_view extension)
{
    // ".jpeg" folds to ".JPEG" and gives 5; "jpeg" without the dot matches no entry and gives 0.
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
    // Cleared before the first return, so that no earlier value of the caller's variable survives
    // a false answer.
    typeCode = 0;
    std::string name;
    if (!GetFileExtension(path, name))
        return false;
    typeCode = BuiltInImageTypeCode("." + name);
    if (typeCode != 0)
        return true;
    // A match here leaves the code at 0, so callers must go by the returned bool and not by a
    // non-zero code.
    const IPluginFileTypes* const plugins = GetPluginFileTypes();
    return plugins && (plugins->IsNativePluginExtension(name) || plugins->IsComPluginExtension(name));
}

bool IsImageFile(const std::string& path)
{
    int typeCode = 0;
    return IsSupportedImageFile(path, typeCode);
}

bool IsPackageFile(const std::string& path)
{
    int typeCode = 0;
    // The call on the left fills typeCode before the comparison reads it, so the order of the two
    // operands matters.
    return IsSupportedImageFile(path, typeCode) && typeCode == kPackageTypeCode;
}

bool IsNativePluginExtension(std::string_view extension)
{
    const IPluginFileTypes* const plugins = GetPluginFileTypes();
    const std::string_view name = WithoutDot(extension);
    return plugins && !name.empty() && plugins->IsNativePluginExtension(name);
}

bool IsComPluginExtension(std::string_view extension)
{
    const IPluginFileTypes* const plugins = GetPluginFileTypes();
    const std::string_view name = WithoutDot(extension);
    return plugins && !name.empty() && plugins->IsComPluginExtension(name);
}

std::string ImageTypeCodeText(int typeCode)
{
    // The plug-in code 5000 has no entry in the table and is therefore tested on its own.
    const bool known = typeCode == kPluginPictureTypeCode || std::any_of(BuiltInImageExtensions.begin(), BuiltInImageExtensions.end(),
                                   [typeCode](const ImageExtension& entry) { return entry.typeCode == typeCode; });
    if (!known)
        return "0000";
    char text[16];
    // Pads with zeros to four digits: 5 gives "0005" and 1000 stays "1000".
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
    // Pictures are tested first, so an extension that both an image plug-in and a media plug-in
    // list counts as a picture.
    if (IsBuiltInImageExtension(extension) || IsNativePluginExtension(extension))
        return kContentTypePicture;
    IPluginFileTypes* const plugins = GetPluginFileTypes();
    if (plugins && IsComPluginExtension(extension))
        return plugins->MediaTypeCode(path);
    return kContentTypeUnknown;
}
