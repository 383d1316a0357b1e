#pragma once

#include "imaging/thumbnails/ThumbnailComposer.h"
#include "platform/image/Bitmap32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CLiveImageObject;
class CT_AlbumInfo;

// The pictures composed from an album's files: they wait for the database
// dispatcher and decode thumbnails, so they run on the local picture
// dispatcher (windows ask with PictureCallThen) and never on the database's
// thread. Results are JPEG variants in the session's image cache.

// Loads a bitmap resource of the program (backgrounds and marks); false
// when there is none of that number.
using BitmapResourceLoader = std::function<bool(int resource, Bitmap32& bitmap)>;

// The file's thumbnail variant (96 x 96, unturned, no watermark) from the
// image cache, or made for it from the file on the local picture dispatcher,
// whose one command the caller waits for (in place on that dispatcher's
// thread); false without a session or when the file has no record or
// picture. Windows never wait for it: they ask with CFileThumbnailCmd.
[[nodiscard]] bool GetFileThumbnailImage(const std::string& fileGuid, CLiveImageObject** image);
// A copy of the file's stored thumbnail bytes, building the thumbnail first
// when none is stored.
[[nodiscard]] bool GetFileThumbnail(const std::string& fileGuid, std::vector<std::uint8_t>& bytes);
// Decodes JPEG bytes into the bitmap; false for bytes that are no JPEG or a
// picture of more than `maxPixels` (thumbnails and avatars may be another
// member's).
[[nodiscard]] bool DecodeJpegToBitmap(const void* bytes, int length, Bitmap32& bitmap,
                                      std::uint64_t maxPixels = Bitmap32::kMaxMemberPixels);

// The cover of a sub-album: the background resource, up to four thumbnails
// of the album's files and a mark resource for each child album, offered to
// the session's image cache under the album's GUID at coverSize x coverSize.
// The out-parameter gets the picture composed now (its bitmap and JPEG
// bytes), also without a cache; true only when the cache took it (false also when a picture of that
// variant was cached before, which a drawing does not serve: the album's
// files may have changed since).
[[nodiscard]] bool MakeAlbumCover(const std::string& albumGuid, int coverSize, int backgroundResource,
                                  int markResource, const std::array<CoverTile, 4>& tiles,
                                  const BitmapResourceLoader& resources, ComposedImage* image);
// The 286 x 102 strip of the album list for the album's record, offered to
// the cache under the album's GUID at its own size, so that it is never
// taken for a cover of 96 x 96.
[[nodiscard]] bool MakeAlbumStripImage(const CT_AlbumInfo& album, const BitmapResourceLoader& resources,
                                       ComposedImage* image);
// The strip's background resource.
inline constexpr int kStripBackgroundResource = 3161;
