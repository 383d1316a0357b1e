#pragma once

#include <string>
#include <string_view>

// True when the extension (with its dot) is, ignoring case, one of the
// picture types the program decodes itself.
bool IsBuiltInImageExtension(std::string_view extension);

// The content type flag of a file on disk, from its extension: "0001"
// picture, "0002" audio, "0003" video, "0000" unknown.
std::string GetContentTypeFlag(const std::string& path);
