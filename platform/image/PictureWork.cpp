/*
 * Runs a whole picture decode in a worker and converts header facts for the trip back. The job's
 * arguments give the type and the limits; the pixels and EXIF bytes go into the reply's data, and
 * a fixed-size answer tells how to split and read them. The header form holds only 32-bit
 * integers, with flags as 0 or 1.
 */
#include "platform/image/PictureWork.h"

#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWorker.h"
#include "platform/image/ImageDecoder.h"

#include <memory>

namespace {

// Decodes the job's picture; its pixels, then its EXIF bytes, in the data.
bool DecodePicture(std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply)
{
    PictureArguments request;
    if (arguments.size() != sizeof request || input.bytes.empty())
        return false;
    std::memcpy(&request, arguments.data(), sizeof request);
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(static_cast<ImageType>(request.type));
    if (!decoder)
        return false;
    Bitmap32 bitmap;
    ImageInfo info;
    const DecodeLimits limits{request.maxPixels, request.scaleDenominator, request.fitWidth, request.fitHeight};
    const bool decoded = decoder->DecodeHere(input.bytes, limits, bitmap, info);
    PictureAnswer answer;
    answer.header = PictureHeader::Of(info);
    // A picture refused below keeps this answer: the header is filled in, while the picture's own
    // width and height stay zero.
    reply.SetAnswer(answer);
    // Tested left to right, so the EXIF limit is checked before anything is appended and the
    // pixels go in first.
    if (!decoded || bitmap.IsEmpty() || info.exif.size() > kMaxPictureExif || !reply.AppendData(bitmap.Bits())
        || !reply.AppendData(info.exif))
        return false;
    // Taken from the bitmap, not the header, as the request can ask for a scaled decode.
    answer.width = bitmap.Width();
    answer.height = bitmap.Height();
    answer.hasAlpha = bitmap.HasAlpha() ? 1 : 0;
    answer.resolutionX = bitmap.ResolutionX();
    answer.resolutionY = bitmap.ResolutionY();
    answer.exifBytes = info.exif.size();
    reply.SetAnswer(answer);
    return true;
}

} // namespace

PictureHeader PictureHeader::Of(const ImageInfo& info)
{
    PictureHeader header;
    header.type = static_cast<std::int32_t>(info.type);
    header.width = info.width;
    header.height = info.height;
    header.hasAlpha = info.hasAlpha ? 1 : 0;
    header.grayscale = info.grayscale ? 1 : 0;
    header.resolutionX = info.resolutionX;
    header.resolutionY = info.resolutionY;
    return header;
}

void PictureHeader::To(ImageInfo& info) const
{
    info.type = static_cast<ImageType>(type);
    info.width = width;
    info.height = height;
    info.hasAlpha = hasAlpha != 0;
    info.grayscale = grayscale != 0;
    info.resolutionX = resolutionX;
    info.resolutionY = resolutionY;
}

void ServePictures(DecodeWorker& worker)
{
    worker.Serve(WorkerKind::Picture, DecodePicture);
}
