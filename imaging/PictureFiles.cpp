/*
 * Answers questions about picture files from an opened decoder, never asking it for the bitmap.
 * The dimension checks share one path and differ only in the box they give the decoder, which
 * decides how far a JPEG's reported size is reduced.
 */
#include "imaging/PictureFiles.h"

#include "core/text/ColourMath.h"
#include "database/tables/ContentType.h"
#include "imaging/LivePicDecoder.h"
#include "platform/image/ExifReader.h"

#include <cstdint>

bool GetImageDimensions(const std::string& path, int& width, int& height, int& typeCode, int bound)
{
    if (!IsSupportedImageFile(path, typeCode))
        return false;
    CLivePicDecoder decoder(bound, bound);
    if (!decoder.OpenFile(path))
        return false;
    width = decoder.GetWidth();
    height = decoder.GetHeight();
    return width > 0 && height > 0;
}

bool GetImageDimensionsFull(const std::string& path, int& width, int& height, int& typeCode)
{
    // With this bound a 4000 by 3000 JPEG keeps scale 1, as 4000 / 2 is not above 32000; with a
    // bound of 32 it would report 500 by 375.
    return GetImageDimensions(path, width, height, typeCode, 32000);
}

bool CanOpenImage(const std::string& path)
{
    int width = 0;
    int height = 0;
    int typeCode = 0;
    return GetImageDimensions(path, width, height, typeCode, 32);
}

bool IsLargeEnough(int sizeClass, int width, int height)
{
    // Widened before multiplying, since 50000 by 50000 would overflow an int. The area is
    // compared, not the sides: 1000 by 400 passes class 1 with 400000 against 307200.
    const std::int64_t pixels = std::int64_t{width} * height;
    switch (sizeClass) {
    case 1:
        return pixels >= 640 * 480;
    case 2:
        return pixels >= 800 * 600;
    case 3:
        return pixels >= 1000000;
    default:
        return true;
    }
}

bool GetImageSizeAndDate(int sizeClass, const std::string& path, std::string& date, int& width, int& height)
{
    date.clear();
    // Unbounded sides keep the JPEG scale at 1, so the class is tested against the full size.
    CLivePicDecoder decoder(-1, -1);
    if (!decoder.OpenFile(path))
        return false;
    if (decoder.IsJpeg()) {
        ExifReader exif;
        if (exif.Load(decoder.GetInfo().exif)) {
            date = exif.DateTimeDigitized();
            if (date.empty())
                date = exif.DateTimeOriginal();
        }
    }
    // A picture that is too small leaves width and height untouched, though date may already be
    // set.
    if (!IsLargeEnough(sizeClass, decoder.GetWidth(), decoder.GetHeight()))
        return false;
    width = decoder.GetWidth();
    height = decoder.GetHeight();
    return true;
}

bool RotationToQuarterTurns(int degrees, int& quarters)
{
    switch (NormalizeAngle(degrees)) {
    case 90:
        quarters = 1;
        return true;
    case 180:
        quarters = 2;
        return true;
    case 270:
        quarters = 3;
        return true;
    // Zero is refused too, and quarters keeps its old value.
    default:
        return false;
    }
}
