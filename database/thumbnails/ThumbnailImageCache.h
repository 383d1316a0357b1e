#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The picture side's in-memory image cache (and its picture reader), as the
// database reaches it. The database reads stored thumbnails but neither
// reads pictures nor keeps them, so the image code implements this and the
// user session makes its object current while the session runs.
class IThumbnailImageCache {
public:
    virtual ~IThumbnailImageCache() = default;

    // Takes over a malloc block of a file's stored thumbnail (JPEG bytes),
    // keeps it as the file's 96 by 96 thumbnail and copies the bytes the
    // cache now holds into `copy`: the cache lets go of its own on any
    // thread once the file changes or the budget needs the room. False when
    // the bytes are no readable picture or the cache cannot keep them; the
    // block is freed then.
    [[nodiscard]] virtual bool AddStoredThumbnail(const std::string& fileGuid, void* bytes, int length,
                                                  std::vector<std::uint8_t>& copy) = 0;
    // Forgets every picture kept of the file, stale once the file changed.
    // False when there was none.
    virtual bool RemoveFile(const std::string& fileGuid) = 0;
    // The width and height of the picture in the file, read from its
    // header; false when the file is no picture this side reads.
    [[nodiscard]] virtual bool ProbeImageFile(const std::string& path, int& width, int& height) const = 0;
};

// The image cache of the open session, or null outside a session.
IThumbnailImageCache* GetThumbnailImageCache();

// The size of the picture in the file, read by the session's image cache;
// false outside a session or for a file that is no picture it reads.
bool ProbePicture(const std::string& path, int& width, int& height);
