#pragma once

#include <string>

// The content type flag of a file on disk, from its extension: "0001"
// picture, "0002" audio, "0003" video, "0000" unknown.
std::string GetContentTypeFlag(const std::string& path);
