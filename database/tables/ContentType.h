#pragma once

#include <string>
#include <string_view>

// True when the extension (with its dot) is, ignoring case, one of the
// picture types the program decodes itself.
bool IsBuiltInImageExtension(std::string_view extension);
// The picture type code of a built-in extension (with its dot, any case):
// 5 JPEG, 6 PNG, 1000 the program's package, ...; 0 for any other text.
int BuiltInImageTypeCode(std::string_view extension);
// True when the path's extension is a built-in picture type, whose code goes
// to typeCode, or one that a loaded image or media plug-in takes (code 0).
// The code is 0 whenever the answer is false.
[[nodiscard]] bool IsSupportedImageFile(const std::string& path, int& typeCode);
// IsSupportedImageFile without the code.
bool IsImageFile(const std::string& path);
// The program's own package file (".ZRP").
bool IsPackageFile(const std::string& path);
// Whether a loaded native image plug-in, or a loaded media plug-in, lists
// the extension (given with its dot), ignoring case.
bool IsNativePluginExtension(std::string_view extension);
bool IsComPluginExtension(std::string_view extension);
// The picture type code of the program's package and of a picture that a
// plug-in decodes.
inline constexpr int kPackageTypeCode = 1000;
inline constexpr int kPluginPictureTypeCode = 5000;
// The type code as four digits ("0005") for the codes of the built-in
// types and the plug-in code, "0000" for any other.
std::string ImageTypeCodeText(int typeCode);

// The content type flags of a file record.
inline constexpr const char* kContentTypeUnknown = "0000";
inline constexpr const char* kContentTypePicture = "0001";
inline constexpr const char* kContentTypeAudio = "0002";
inline constexpr const char* kContentTypeVideo = "0003";

// The content type flag of a file on disk: a picture by its extension
// (built in, or one an image plug-in lists), else the kind the media plug-in
// that lists its extension gives it; "0000" for any other file.
std::string GetContentTypeFlag(const std::string& path);
