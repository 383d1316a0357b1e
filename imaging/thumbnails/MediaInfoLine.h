#pragma once

#include <string>

class CT_FileInfo;

// The media line of the detail list and the picture history: the picture's
// size, the video's size, bitrate and duration, the audio's bitrate and
// duration, or "Unknown file format", by the content type flag.
std::string FormatMediaInfoLine(const CT_FileInfo& record);
std::string FormatMediaInfoLine(const std::string& contentType, int width, int height, const std::string& bitrate,
                                const std::string& duration);
