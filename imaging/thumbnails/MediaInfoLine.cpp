/*
 * Builds the line of text that describes a media file. The overload taking a record turns bitrate
 * and duration into text and passes them on with the content type and size; the other picks the
 * format string for that type and fills in only the values it uses.
 */
#include "imaging/thumbnails/MediaInfoLine.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/tables/Tables.h"

#include <algorithm>
#include <cstdint>

std::string FormatMediaInfoLine(const CT_FileInfo& record)
{
    // Negative counts in a record from outside show as 0, never as huge numbers.
    const auto unsignedOf = [](std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); };
    return FormatMediaInfoLine(record.ContentTypeFlag.GetValue(), record.ResX.GetValue(), record.ResY.GetValue(),
                               FormatBitrate(unsignedOf(record.MediaBitrate.GetValue())),
                               FormatDuration(unsignedOf(record.MediaDuration.GetValue())));
}

std::string FormatMediaInfoLine(const std::string& contentType, int width, int height, const std::string& bitrate,
                                const std::string& duration)
{
    std::string line;
    bool made = false;
    // The flag is compared as text, so it must match all four characters: "1" gets the
    // unknown-format line, not the picture line.
    if (contentType == "0001")
        made = LoadFormatString(line, IDS_MEDIA_PICTURE_LINE, width, height);
    else if (contentType == "0003")
        made = LoadFormatString(line, IDS_MEDIA_VIDEO_LINE, width, height, bitrate.c_str(), duration.c_str());
    else if (contentType == "0002")
        made = LoadFormatString(line, IDS_MEDIA_AUDIO_LINE, bitrate.c_str(), duration.c_str());
    else
        made = LoadFormatString(line, IDS_MEDIA_UNKNOWN_LINE);
    // A failed load gives an empty line, whatever the call may have left in the string.
    if (!made)
        line.clear();
    return line;
}
