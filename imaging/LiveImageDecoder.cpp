/*
 * Turns picture files into JPEG image objects and reads picture sizes. DecodeToJpeg runs the whole
 * path: CLivePicDecoder fits the picture, the bitmap is turned and watermarked, and
 * CLiveImageEncoder writes the bytes the new object owns. WrapJpeg skips all that for bytes that
 * are JPEG already and reads just their frame header. The methods keep no state between calls, and
 * a failing step ends in null or false.
 */
#include "imaging/LiveImageDecoder.h"

#include "core/text/ColourMath.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/PictureFiles.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/DecodeBudget.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/ImageSource.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/PictureBudget.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Any angle other than none, a quarter and a half turn turns three quarters.
int QuarterTurns(int rotation)
{
    int quarters = 3;
    if (NormalizeAngle(rotation) == 0)
        return 0;
    // The fallback covers angles RotationToQuarterTurns refuses: 45, for instance, is turned by
    // three quarters rather than left alone.
    return RotationToQuarterTurns(rotation, quarters) ? quarters : 3;
}

} // namespace

std::unique_ptr<CLiveImageObject> CLiveImageDecoder::DecodeToJpeg(const std::string& path,
                                                                  const std::string& transformation, int maxWidth,
                                                                  int maxHeight, int /*bitsPerPixel*/, int quality,
                                                                  int rotation, int /*progress*/) const
{
    // The decode, the turn, the watermark and the encoding keep one budget,
    // of what the file's bytes justify.
    platform::DecodeBudget budget(PictureBudget::ForFile(path));
    // The scope has to open before the decoder is made and last to the end of the function, so
    // that the later steps draw on the same budget.
    const platform::DecodeBudget::Scope scope(budget);
    CLivePicDecoder decoder(maxWidth, maxHeight);
    Bitmap32 bitmap;
    if (!decoder.OpenFile(path) || !decoder.GetImage(bitmap))
        return nullptr;
    // Turning needs a second bitmap, so an unturned picture skips the step and its memory.
    if (const int quarters = QuarterTurns(rotation); quarters != 0) {
        Bitmap32 turned;
        if (!RotateQuarterTurns(bitmap, quarters, turned))
            return nullptr;
        bitmap = std::move(turned);
    }
    // Comes after the turn, so the mark is laid over the picture as it will be seen and is not
    // turned with it.
    GetWatermarkManager().ApplyWatermark(transformation, bitmap);
    std::size_t size = 0;
    MallocBytes bytes = CLiveImageEncoder().EncodeJpeg(bitmap, size, quality);
    // SetData takes a 32-bit count; a larger size would be cut short by the cast below.
    if (!bytes || size == 0 || size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    auto image = std::make_unique<CLiveImageObject>();
    // Release gives up the block without freeing it, and the object frees it later.
    image->SetData(bytes.release(), static_cast<std::uint32_t>(size));
    // Taken from the bitmap after the turn: a picture fitted to 800 by 600 and turned a quarter is
    // recorded as 600 by 800.
    image->SetWidth(bitmap.Width());
    image->SetHeight(bitmap.Height());
    return image;
}

std::unique_ptr<CLiveImageObject> CLiveImageDecoder::WrapJpeg(void* bytes, int length) const
{
    int width = 0;
    int height = 0;
    // The length is tested before the cast, since a negative one would become a huge size_t. The
    // block is freed here on failure because no object owns it yet; freeing null does nothing.
    if (!bytes || length <= 0
        || !ReadJpegFrameSize(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length), width,
                              height)) {
        std::free(bytes);
        return nullptr;
    }
    auto image = std::make_unique<CLiveImageObject>();
    image->SetData(bytes, static_cast<std::uint32_t>(length));
    image->SetWidth(width);
    image->SetHeight(height);
    return image;
}

std::unique_ptr<CLiveImageObject> CLiveImageDecoder::WrapPulledJpeg(void* bytes, int length, int maxWidth,
                                                                    int maxHeight) const
{
    std::unique_ptr<CLiveImageObject> image = WrapJpeg(bytes, length);
    // For a request of 96 by 96, a side of 192 passes and one of 193 is refused. The 64-bit
    // products keep doubling a large limit from overflowing, and a limit of zero or less refuses
    // every picture. The image already owns the block, so returning null frees it.
    if (image && (maxWidth <= 0 || maxHeight <= 0 || std::int64_t{image->GetWidth()} > 2 * std::int64_t{maxWidth}
                  || std::int64_t{image->GetHeight()} > 2 * std::int64_t{maxHeight}))
        return nullptr;
    return image;
}

std::unique_ptr<Bitmap32> CLiveImageDecoder::DecodeFileToBitmap(const std::string& path, int& width,
                                                                int& height) const
{
    CLivePicDecoder decoder(-1, -1);
    auto bitmap = std::make_unique<Bitmap32>();
    // The caller's width and height are written only after both steps succeed.
    if (!decoder.OpenFile(path) || !decoder.GetImage(*bitmap))
        return nullptr;
    width = bitmap->Width();
    height = bitmap->Height();
    return bitmap;
}

bool CLiveImageDecoder::ProbeImageFile(const std::string& path, int& width, int& height) const
{
    // Metadata segments come before a JPEG's frame header; a MiB holds them
    // in any picture a camera or editor writes, so JPEGs are probed from it,
    // and so are other pictures whose header is at their start.
    constexpr std::size_t kHeaderLimit = 1 << 20;
    ImageSource head;
    if (!head.ReadFile(path, kHeaderLimit, true))
        return false;
    // Probed into locals, so a failed probe leaves the caller's values as they were.
    int probedWidth = 0;
    int probedHeight = 0;
    ImageInfo info;
    // A JPEG is settled here either way: without a readable frame header in the first MiB it fails
    // and never reaches the slower decoder below.
    if (SniffImageType(head.Bytes()) == ImageType::Jpeg) {
        if (!ReadJpegFrameSize(head.Bytes().data(), head.Bytes().size(), probedWidth, probedHeight))
            return false;
    } else if (ReadImageInfo(head.Bytes(), info)) {
        probedWidth = info.width;
        probedHeight = info.height;
    }
    // For other types, sizes still at zero mean the head told nothing, and the file is opened in
    // full instead.
    if (probedWidth > 0 && probedHeight > 0) {
        width = probedWidth;
        height = probedHeight;
        return true;
    }
    // A header further in (a TIFF's directory at its end, a plug-in's format).
    CLivePicDecoder decoder(-1, -1);
    // Opening is enough to learn the size; GetImage is not called.
    if (!decoder.OpenFile(path))
        return false;
    width = decoder.GetInfo().width;
    height = decoder.GetInfo().height;
    return true;
}
