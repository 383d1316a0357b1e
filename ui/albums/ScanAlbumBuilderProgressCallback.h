#pragma once

#include <string>

// What a folder scan tells while it walks. The scan calls it on its own
// thread; an implementer that shows progress posts to its window and never
// waits there.
class IScanAlbumBuilderProgressCallback {
public:
    virtual ~IScanAlbumBuilderProgressCallback() = default;

    // A media file was recorded and linked to its folder's album (also a
    // file that was there unchanged).
    virtual void OnFileAdded(const std::string& fileGuid) = 0;
    // The walk enters a folder (the path ends in '/').
    virtual void OnScanningFolder(const std::string& folder) = 0;
    virtual void OnAlbumCreated(const std::string& albumName) = 0;
    // The walk has ended, also when it could not start.
    virtual void OnScanFinished() = 0;
    // Asked before every directory entry: true stops the walk.
    virtual bool IsCancelled() = 0;
};
