#pragma once

#include "platform/image/Bitmap32.h"

// Tessera's two pictures of its own, 96 x 96, opaque: a music note for sound
// without a cover, and the words "Preview not available" for video whose
// picture cannot be shown. Both on a light background.
namespace tessera {

Bitmap32 DrawAudioArt();
Bitmap32 DrawNoPreviewArt();

} // namespace tessera
