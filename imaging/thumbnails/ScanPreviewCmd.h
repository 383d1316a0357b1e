#pragma once

#include "core/threads/LiveCmd.h"
#include "database/dispatch/DbCall.h"

#include <functional>
#include <memory>
#include <string>

class Bitmap32;

// The preview of one file a folder scan has just recorded, made without the
// asking window's thread or the database's decoding anything: the file's
// record is read on the database thread, then this command runs
// on the local image dispatcher, where CGetScanThumbCmd gives the file's
// 96 by 96 thumbnail (the image cache's, else the stored one, else the file
// decoded by the program's decoders within their caps, cached and stored),
// and the thumbnail's pixels go to `done` on the poster's thread (dropped
// when that receiver is gone). A file without a record or picture, or a
// thumbnail already queued for a view, gives no preview.
class CScanPreviewCmd : public CLiveCmd {
public:
    using Done = std::function<void(std::shared_ptr<const Bitmap32>)>;

    static constexpr int kPreviewSize = 96;

    // Queues the request under the cull key (CancelImageJobs drops what
    // waits on the image dispatcher); false when no session's databases and
    // image dispatcher run.
    [[nodiscard]] static bool Request(const std::string& fileGuid, const std::string& cullKey, DbCallPoster post,
                                      Done done);

    CScanPreviewCmd(const std::string& cullKey, std::string fileGuid, std::string pathGuid, std::string fileName,
                    std::string fileDate, int resX, int resY, DbCallPoster post, Done done);
    // 1 when a preview was handed on.
    [[nodiscard]] int Execute() override;

private:
    std::string m_fileGuid;
    std::string m_pathGuid;
    std::string m_fileName;
    std::string m_fileDate;
    int m_resX;
    int m_resY;
    DbCallPoster m_post;
    // Shared, so that the posted call stays copyable.
    std::shared_ptr<Done> m_done;
};
