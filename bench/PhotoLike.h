#pragma once

#include "platform/image/Bitmap32.h"

// A 24-megapixel photo-like picture for the picture benchmarks.
constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

Bitmap32 PhotoLike();
