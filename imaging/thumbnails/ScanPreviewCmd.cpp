#include "imaging/thumbnails/ScanPreviewCmd.h"

#include "core/live/LiveImageDescriptor.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DatabaseCmd.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/tables/Tables.h"
#include "imaging/GetScanThumbCmd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "platform/image/Bitmap32.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A thumbnail is at most kPreviewSize square; a stored one made for another
// size may be larger, but never more than a screen's worth.
constexpr std::uint64_t kMaxPreviewPixels = std::uint64_t{4096} * 4096;

// The first step, on the database thread: the file's record, and the
// picture work handed to the image dispatcher.
class ReadScanRecordCmd : public CDatabaseCmd {
public:
    ReadScanRecordCmd(std::string fileGuid, std::string cullKey, DbCallPoster post, CScanPreviewCmd::Done done)
        : m_fileGuid(std::move(fileGuid)), m_cullKey(std::move(cullKey)), m_post(std::move(post)),
          m_done(std::move(done))
    {
    }

    int Execute(CLiveDB& database) override
    {
        CT_FileInfo record;
        CGetFileInfoCmd read(m_fileGuid, &record);
        if (read.Execute(database) == 0 || record.FileGUID.GetValue() != m_fileGuid)
            return 0;
        ImageDispatch* const images = GetImageDispatch();
        if (images == nullptr)
            return 0;
        // A refused one is freed: the scan's window goes without this preview.
        return images->PostTail(std::make_unique<CScanPreviewCmd>(
                   m_cullKey, m_fileGuid, record.PathGUID.GetValue(), record.Name.GetValue(),
                   record.Date.GetValue(), static_cast<int>(record.ResX.GetValue()),
                   static_cast<int>(record.ResY.GetValue()), std::move(m_post), std::move(m_done)))
                   ? 0
                   : 1;
    }

private:
    std::string m_fileGuid;
    std::string m_cullKey;
    DbCallPoster m_post;
    CScanPreviewCmd::Done m_done;
};

} // namespace

bool CScanPreviewCmd::Request(const std::string& fileGuid, const std::string& cullKey, DbCallPoster post, Done done)
{
    if (GetImageDispatch() == nullptr || fileGuid.empty())
        return false;
    // At the tail, so that the previews come in the order of their files.
    return DB_PostCommand(std::make_unique<ReadScanRecordCmd>(fileGuid, cullKey, std::move(post), std::move(done)));
}

CScanPreviewCmd::CScanPreviewCmd(const std::string& cullKey, std::string fileGuid, std::string pathGuid,
                                 std::string fileName, std::string fileDate, int resX, int resY, DbCallPoster post,
                                 Done done)
    : CLiveCmd(cullKey), m_fileGuid(std::move(fileGuid)), m_pathGuid(std::move(pathGuid)),
      m_fileName(std::move(fileName)), m_fileDate(std::move(fileDate)), m_resX(resX), m_resY(resY),
      m_post(std::move(post)), m_done(std::make_shared<Done>(std::move(done)))
{
}

int CScanPreviewCmd::Execute()
{
    CLiveImageDescriptor descriptor;
    descriptor.SetFileGuidText(m_fileGuid);
    descriptor.SetRequestedSize(kPreviewSize, kPreviewSize);
    auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
    CLiveImageObject* image = nullptr;
    CGetScanThumbCmd thumbnail(m_fileGuid, m_pathGuid, m_fileName, m_fileDate, m_resX, m_resY, GetDBDispatch(),
                               cache, GetImageDispatch(), descriptor, &image);
    const int found = thumbnail.Execute();
    // Without a cache the image is this command's.
    const std::unique_ptr<CLiveImageObject> owned(cache == nullptr ? image : nullptr);
    std::vector<std::uint8_t> bytes;
    if (found == 0 || image == nullptr || !image->CopyData(bytes))
        return 0;
    auto preview = std::make_shared<Bitmap32>();
    if (!DecodeJpegToBitmap(bytes.data(), static_cast<int>(bytes.size()), *preview, kMaxPreviewPixels))
        return 0;
    std::shared_ptr<const Bitmap32> shown = std::move(preview);
    return m_post([done = m_done, shown] { (*done)(shown); }) ? 1 : 0;
}
