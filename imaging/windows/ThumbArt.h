#pragma once

#include "imaging/thumbnails/AlbumThumbnails.h"
#include "platform/image/Bitmap32.h"

// The thumbnail views' own pictures (pending, undecodable and navigation
// bitmaps, cover and strip parts, media marks), drawn at configure time by
// art/make_thumb_art.py and compiled in as ":/bitmaps/<id>.png".

// The bitmap of that id at 32 bits per pixel; empty when there is none.
Bitmap32 LoadThumbArt(int bitmapId);
// The same as the loader that composing covers and strips takes.
BitmapResourceLoader ThumbArtLoader();
