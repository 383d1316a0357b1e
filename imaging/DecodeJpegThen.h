#pragma once

#include "imaging/PictureCallThen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Bitmap32;

// Decodes JPEG bytes of another member's (a contact's picture) on the local
// picture dispatcher's thread, never on the caller's, which is a window's:
// `done` gets the picture on the thread `post` delivers to, null when the
// bytes are no JPEG of at most maxPixels, and is dropped with the picture
// when the receiver is gone. False when no picture dispatcher runs: then
// nothing runs.
[[nodiscard]] bool DecodeJpegThen(std::string bytes, std::uint64_t maxPixels, PictureCallPoster post,
                                  std::function<void(std::shared_ptr<const Bitmap32>)> done);
