/*
 * Has a worker read a picture's header and brings the result back as an ImageInfo. The calling
 * side sends the type as a fixed-size block beside the picture's bytes; the serving side runs that
 * type's decoder on them and answers with a PictureHeader. The structures travel as raw bytes, so
 * both sides must agree on their layout.
 */
#include "platform/image/PictureInfoWork.h"

#include "platform/image/DecodeWorker.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/ImageDecoder.h"

#include <cstring>
#include <memory>

bool HeaderReadNeedsWorker(ImageType type)
{
    return type == ImageType::Png || type == ImageType::Tiff;
}

bool ReadInfoInWorker(DecodeWorkerPool& pool, ImageType type, std::span<const std::uint8_t> bytes, ImageInfo& info)
{
    PictureInfoArguments arguments;
    arguments.type = static_cast<std::int32_t>(type);
    WorkerJob job;
    job.kind = WorkerKind::PictureInfo;
    job.arguments = std::span(reinterpret_cast<const std::uint8_t*>(&arguments), sizeof arguments);
    job.input = bytes;
    PictureHeader answer;
    if (bytes.empty()
        || pool.Call(job, std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer)) != WorkerOutcome::Done)
        return false;
    // Reset first, because To leaves the EXIF bytes alone. When the call fails, info keeps what it
    // held.
    info = ImageInfo{};
    answer.To(info);
    return true;
}

void ServePictureInfo(DecodeWorker& worker)
{
    worker.Serve(WorkerKind::PictureInfo,
                 [](std::span<const std::uint8_t> arguments, const WorkerInput& input, WorkerReply& reply) {
                     PictureInfoArguments request;
                     if (arguments.size() != sizeof request || input.bytes.empty())
                         return false;
                     // Copied out, so the argument bytes need no particular alignment.
                     std::memcpy(&request, arguments.data(), sizeof request);
                     const std::unique_ptr<ImageDecoder> decoder =
                         MakeImageDecoder(static_cast<ImageType>(request.type));
                     ImageInfo info;
                     if (!decoder || !decoder->ReadInfo(input.bytes, info))
                         return false;
                     reply.SetAnswer(PictureHeader::Of(info));
                     return true;
                 });
}
