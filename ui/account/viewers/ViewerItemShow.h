#pragma once

#include <cstdint>
#include <string>

// How the viewers ask for an item's picture: at which size, whether rows may
// be shown as they are decoded, and with which watermark.

struct ViewerRequest {
    int width = -1;
    int height = -1;
    bool progressive = false;
};

// The requested size of an item of the content type ("0001" picture, "0002"
// audio, "0003" video) whose picture is width x height (-1 x -1 unknown):
// local files at the local preset (video at full size takes the large
// preset, audio the thumbnail preset), decoded progressively only at full
// size; others' files at the download preset, never progressively.
ViewerRequest GetViewerRequest(const std::string& contentType, bool isLocal, int width, int height,
                               std::uint32_t localPreset, std::uint32_t downloadPreset);

// The transformation to ask for: the item's own for others' files always and
// for local ones while watermarks are shown; none (32 zeros) for anything
// that is not a picture.
std::string TransformationToRequest(const std::string& itemTransformation, bool isLocal, bool showWatermarks,
                                    const std::string& contentType);

// The item's transformation GUID at the requested size: the watermark of the
// file's album for the size's class (local files) or the album-file
// transformation row (others' files). The album is the collection's when it
// is an album, else the one the file is shown in. 32 zeros when none.
std::string GetItemTransformationGuid(const std::string& fileGuid, bool isLocal, const std::string& collectionKey,
                                      const std::string& shownAlbumGuid, int width, int height);

// Whether a transformation GUID names a watermark (neither empty nor zeros).
bool HasTransformation(const std::string& transformationGuid);
