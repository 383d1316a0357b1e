#pragma once

#include "core/threads/LiveCmd.h"
#include "database/dispatch/DbCall.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Bitmap32;

// A file's 96 by 96 thumbnail as a window receives it.
struct FileThumbnail {
    std::vector<std::uint8_t> jpeg;          // the thumbnail's JPEG bytes, unturned
    std::shared_ptr<const Bitmap32> picture; // decoded from them; null: no thumbnail
    int rotation = 0;                        // the file's stored rotation
};

// The thumbnail of one file for a window (the folder scan's previews, the
// dialogs' previews, a file put into a chat), made without the asking
// window's thread or the database's decoding anything: the file's record is
// read on the database thread, then this command runs on the local image
// dispatcher, where CGetScanThumbCmd gives the file's thumbnail (the image
// cache's, else the stored one, else the file decoded by the program's
// decoders within their caps, cached and stored), which is decoded there and
// goes to `done` on the poster's thread (dropped when that receiver is
// gone). A file without a record or picture, or whose thumbnail is queued
// for a view already, gives a thumbnail without picture.
class CFileThumbnailCmd : public CLiveCmd {
public:
    using Done = std::function<void(FileThumbnail)>;

    static constexpr int kThumbnailSize = 96;

    // Queues the request under the cull key (CancelImageJobs drops what
    // waits on the image dispatcher); false when no session's databases and
    // image dispatcher run.
    [[nodiscard]] static bool Request(const std::string& fileGuid, const std::string& cullKey, DbCallPoster post,
                                      Done done);

    CFileThumbnailCmd(const std::string& cullKey, std::string fileGuid, std::string pathGuid, std::string fileName,
                      std::string fileDate, int resX, int resY, int rotation, DbCallPoster post,
                      std::shared_ptr<Done> done);
    // 1 when a thumbnail with its picture was handed on.
    [[nodiscard]] int Execute() override;

private:
    std::string m_fileGuid;
    std::string m_pathGuid;
    std::string m_fileName;
    std::string m_fileDate;
    int m_resX;
    int m_resY;
    int m_rotation;
    DbCallPoster m_post;
    // Shared, so that the posted call stays copyable.
    std::shared_ptr<Done> m_done;
};
