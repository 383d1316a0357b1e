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
    answer.infoType = static_cast<std::int32_t>(info.type);
    answer.infoWidth = info.width;
    answer.infoHeight = info.height;
    answer.infoHasAlpha = info.hasAlpha ? 1 : 0;
    answer.infoGrayscale = info.grayscale ? 1 : 0;
    answer.infoResolutionX = info.resolutionX;
    answer.infoResolutionY = info.resolutionY;
    reply.SetAnswer(answer);
    if (!decoded || bitmap.IsEmpty() || info.exif.size() > kMaxPictureExif || !reply.AppendData(bitmap.Bits())
        || !reply.AppendData(info.exif))
        return false;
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

void ServePictures(DecodeWorker& worker)
{
    worker.Serve(WorkerKind::Picture, DecodePicture);
}
