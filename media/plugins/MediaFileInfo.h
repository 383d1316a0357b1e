#pragma once

#include <cstdint>
#include <string>

// The three facts the program keeps about an audio or video file, as the
// media plug-in that handles it reports them.
class MediaFileInfo {
public:
    virtual ~MediaFileInfo() = default;

    // The media type as the stored file type code: "0001" to "0003", else "0000".
    std::string GetTypeCode() const;

    std::int32_t duration = 0;   // milliseconds
    std::int32_t bitrate = 0;    // bits per second
    std::int32_t mediaType = -1; // a media type code of the plug-in contract
};

// 1 when the plug-in's metadata gave all three values, 0 when no plug-in gave
// metadata, -1 for an empty path. A value the bag lacks, or holds in another
// type than a 32-bit number, leaves its field unchanged.
[[nodiscard]] int GetMediaFileInfo(const std::string& path, MediaFileInfo* info);
// The kind the media plug-in that handles the file gives it by its name:
// "0001" to "0003", else "0000".
std::string GetMediaTypeCode(const std::string& path);
// 1 when a plug-in handles the file (byType 0) or classifies it as audio or
// video (byType non-zero); else 0.
[[nodiscard]] int IsMediaFile(const std::string& path, int byType);
