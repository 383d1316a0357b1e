#pragma once

#include "platform/image/ImageType.h"
#include "platform/image/PictureWork.h"

#include <cstdint>
#include <span>

class DecodeWorker;
class DecodeWorkerPool;
struct ImageInfo;

// A picture's header read in a decode worker (WorkerKind::PictureInfo), for
// the readers whose libraries follow what a header claims before the first
// pixel: libpng inflates every text chunk before the image data, libtiff
// allocates a directory's tag arrays and strip tables. What goes with the
// picture's bytes, and what comes back.
struct PictureInfoArguments {
    std::int32_t type = 0;
};

// The answer is the header (PictureHeader).

// Whether the header reader of a type is one of those.
bool HeaderReadNeedsWorker(ImageType type);

// Reads the header as the type's reader does, in a worker; false where the
// reader refuses the bytes or the worker fails.
[[nodiscard]] bool ReadInfoInWorker(DecodeWorkerPool& pool, ImageType type, std::span<const std::uint8_t> bytes,
                                    ImageInfo& info);

// Registers the header reads on a worker.
void ServePictureInfo(DecodeWorker& worker);
