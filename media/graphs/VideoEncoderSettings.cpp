/*
 * Fills the encoder's settings record, whose fields are addressed by byte offset.
 * SetVideoEncoderDefaults writes the base values, ApplyVideoSizeClass then limits them to a
 * picture size, and FinishVideoEncoderSettings derives dependent fields from the mode fields. The
 * finishing step reads what the record holds at that moment, so a mode changed afterwards leaves
 * its dependent fields out of date.
 */
#include "media/graphs/VideoEncoderSettings.h"

#include <utility>

using namespace platform;


namespace {

// A member named at52 holds the value for byte offset 52 of the record, and so on; the cap and the
// picture size go to named fields.
struct SizeClass {
    std::int32_t at52;
    std::int32_t at48;
    std::int32_t at56;
    std::int32_t bitrateCap;
    std::int32_t width;
    std::int32_t height;
};

constexpr SizeClass kSizeClasses[] = {
    {262144, 712400, 196608, 128000, 176, 144},
    {1048576, 3650400, 786432, 768000, 352, 240},
    {3145728, 6951200, 2359296, 4000000, 720, 480},
    {6291456, 29902800, 4718592, 8000000, 1280, 720},
};

} // namespace

// Writes integers, doubles and texts from offset and value pairs. The values at 48, 52 and 56
// equal those of size class 3. The last argument of each text call is the offset at which the next
// text begins, or the record's size for the final one.
void SetVideoEncoderDefaults(VideoEncoderRecord& record)
{
    const std::pair<std::size_t, std::int32_t> ints[] = {
        {8, 0},    {12, 780000}, {20, 1},   {40, 300},  {44, 50},   {48, 6951200}, {52, 3145728}, {56, 2359296},
        {84, 0},   {92, 0},      {96, 0},   {100, 0},   {88, 5},    {236, 1},      {256, 0},      {260, 0},
        {264, 0},  {268, 640},   {272, 480}, {276, 0},  {280, 0},   {284, 0},      {288, 0},      {312, 0},
        {316, 0},  {404, 0},     {408, 0},  {436, 0},   {420, 1},   {424, 0},      {428, 1},
    };
    for (const auto& [offset, value] : ints)
        SetRecordInt(record, offset, value);
    const std::pair<std::size_t, double> doubles[] = {
        {64, 0.0}, {240, -1.0}, {248, -1.0}, {296, 0.0}, {304, 0.5}, {320, 0.0}, {328, 0.0},
    };
    for (const auto& [offset, value] : doubles)
        SetRecordDouble(record, offset, value);
    (void)SetRecordText(record, 460, "c:\\zepa.log", 1228);
    (void)SetRecordText(record, 1228, "c:\\mvinfo.bin", 1484);
    (void)SetRecordText(record, 1484, "c:\\newrc.txt", record.size());
}

void ApplyVideoSizeClass(VideoEncoderRecord& record, int sizeClass)
{
    if (sizeClass < 1 || sizeClass > 4)
        return;
    // Classes count from 1 and rows from 0, so class 2 reads row 1: 352x240 with a cap of 768000.
    const SizeClass& size = kSizeClasses[sizeClass - 1];
    const bool resize = GetRecordInt(record, VideoEncoderField::kResize) != 0;
    SetRecordInt(record, 52, size.at52);
    SetRecordInt(record, 48, size.at48);
    SetRecordInt(record, 56, size.at56);
    if (sizeClass <= 2 && GetRecordInt(record, 256) == 1)
        SetRecordInt(record, 256, 0);
    if (sizeClass == 1)
        SetRecordInt(record, 20, 0);
    // The cap lowers a bitrate and never raises it: 780000 becomes 768000 in class 2 but stays as
    // it is in class 3.
    if (GetRecordInt(record, VideoEncoderField::kBitrate) > size.bitrateCap)
        SetRecordInt(record, VideoEncoderField::kBitrate, size.bitrateCap);
    // Modes 1, 4, 5 and 6 fall back to 0; 2 and 3 are kept. A record that went through here
    // therefore reaches the finishing step without mode 6 unless it is set again.
    const std::int32_t pass = GetRecordInt(record, VideoEncoderField::kPassMode);
    if (pass == 1 || pass == 4 || pass == 5 || pass == 6)
        SetRecordInt(record, VideoEncoderField::kPassMode, 0);
    // One side over the limit replaces both: in class 2 an output of 320x480 becomes 352x240, so
    // the width grows and the old aspect ratio is not kept. Without the resize flag the output
    // size is left alone.
    if (resize
        && (GetRecordInt(record, VideoEncoderField::kOutputWidth) > size.width
            || GetRecordInt(record, VideoEncoderField::kOutputHeight) > size.height)) {
        SetRecordInt(record, VideoEncoderField::kOutputWidth, size.width);
        SetRecordInt(record, VideoEncoderField::kOutputHeight, size.height);
    }
}

void FinishVideoEncoderSettings(VideoEncoderRecord& record)
{
    const std::int32_t pass = GetRecordInt(record, VideoEncoderField::kPassMode);
    // The order of the tests matters: 3 and 4 also lie in the range 0 to 5, so the last branch is
    // left with 0, 1, 2 and 5. A mode outside 0 to 6 changes nothing here.
    if (pass == 3 || pass == 6) {
        // An offset, unlike an address, stays right when the record is copied elsewhere.
        SetRecordInt(record, VideoEncoderField::kLogPathSlot1, static_cast<std::int32_t>(VideoEncoderField::kLogPath));
        SetRecordInt(record, VideoEncoderField::kLogPathSlot2, static_cast<std::int32_t>(VideoEncoderField::kLogPath));
    } else if (pass == 4) {
        SetRecordInt(record, 404, 0);
        SetRecordInt(record, 408, 0);
        SetRecordInt(record, 436, 0);
    } else if (pass >= 0 && pass <= 5) {
        SetRecordInt(record, 408, 0);
    }

    const std::int32_t at236 = GetRecordInt(record, 236);
    // The defaults put 1 at 236 and -1.0 at 240, so finishing an untouched record changes 240 to
    // 1.0. Values other than 1 and 2 leave both doubles as they are.
    if (at236 == 1) {
        SetRecordDouble(record, 240, 1.0);
        SetRecordDouble(record, 248, -1.0);
    } else if (at236 == 2) {
        SetRecordDouble(record, 240, -1.0);
        SetRecordDouble(record, 248, -1.0);
    }

    struct Finish424 {
        std::int32_t at312, at316;
        double at320, at328;
    };
    // The value at 424 is the row number: 3 writes 1, 2, 0.4 and 0.6 to 312, 316, 320 and 328. The
    // default of 0 also writes its row, replacing the 0.0 set at 320 with 0.3.
    constexpr Finish424 k424[] = {{0, 0, 0.3, 0.0}, {1, 1, 0.4, 0.2}, {1, 1, 0.4, 0.4}, {1, 2, 0.4, 0.6}, {1, 2, 0.4, 0.8}};
    const std::int32_t at424 = GetRecordInt(record, 424);
    if (at424 >= 0 && at424 <= 4) {
        const Finish424& f = k424[at424];
        SetRecordInt(record, 312, f.at312);
        SetRecordInt(record, 316, f.at316);
        SetRecordDouble(record, 320, f.at320);
        SetRecordDouble(record, 328, f.at328);
    }

    // Each branch clears 80. Case 1 keeps the doubles at 296 and 304, and an unlisted value keeps
    // 292 as well. SetVideoEncoderDefaults writes neither 80 nor 292.
    switch (GetRecordInt(record, 428)) {
    case 1:
        SetRecordInt(record, 292, 0);
        SetRecordInt(record, 80, 0);
        break;
    case 2:
        SetRecordInt(record, 80, 0);
        SetRecordInt(record, 292, 1);
        SetRecordDouble(record, 296, 0.333);
        SetRecordDouble(record, 304, 0.333);
        break;
    case 3:
        SetRecordInt(record, 80, 0);
        SetRecordInt(record, 292, 1);
        SetRecordDouble(record, 296, 0.0);
        SetRecordDouble(record, 304, 0.5);
        break;
    case 4:
        SetRecordInt(record, 292, 1);
        SetRecordDouble(record, 296, 0.0);
        SetRecordDouble(record, 304, 0.75);
        SetRecordInt(record, 80, 0);
        break;
    default:
        SetRecordInt(record, 80, 0);
        break;
    }
}
