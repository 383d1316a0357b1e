/*
 * Fetches one file's thumbnail for a window in two queued steps. Request queues a database command
 * that reads the file's record; that command builds a CFileThumbnailCmd from it and passes it to
 * the image dispatcher, where the picture is obtained and decoded. Both steps carry the same
 * poster and shared callback, and whichever step ends the work posts the result through them. A
 * failure in either step is posted as a thumbnail without a picture, so the receiver is not left
 * waiting for it.
 */
#include "imaging/thumbnails/FileThumbnailCmd.h"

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

#include <utility>

namespace {

// A thumbnail is at most kThumbnailSize square; a stored one made for
// another size may be larger, but never more than a screen's worth.
constexpr std::uint64_t kMaxThumbnailPixels = std::uint64_t{4096} * 4096;

bool PostThumbnail(const DbCallPoster& post, const std::shared_ptr<CFileThumbnailCmd::Done>& done,
                   FileThumbnail thumbnail)
{
    // Copies of the posted call share this one result, so the JPEG bytes are not copied along with
    // them. Running the call moves the result out, so it is good for one run.
    auto shared = std::make_shared<FileThumbnail>(std::move(thumbnail));
    return post([done, shared] { (*done)(std::move(*shared)); });
}

// The first step, on the database thread: the file's record, and the
// picture work handed to the image dispatcher.
class ReadThumbnailRecordCmd : public CDatabaseCmd {
public:
    ReadThumbnailRecordCmd(std::string fileGuid, std::string cullKey, DbCallPoster post,
                           std::shared_ptr<CFileThumbnailCmd::Done> done)
        : m_fileGuid(std::move(fileGuid)), m_cullKey(std::move(cullKey)), m_post(std::move(post)),
          m_done(std::move(done))
    {
    }

    int Execute(CLiveDB& database) override
    {
        CT_FileInfo record;
        CGetFileInfoCmd read(m_fileGuid, &record);
        ImageDispatch* const images = GetImageDispatch();
        // The GUID is compared as well as the return value, so that a record left blank or
        // belonging to another file is not used.
        if (read.Execute(database) == 0 || record.FileGUID.GetValue() != m_fileGuid || images == nullptr) {
            (void)PostThumbnail(m_post, m_done, {});
            return 0;
        }
        // The poster and the callback are copied here, not moved, because the refusal branch below
        // still needs them.
        auto picture = std::make_unique<CFileThumbnailCmd>(
            m_cullKey, m_fileGuid, record.PathGUID.GetValue(), record.Name.GetValue(), record.Date.GetValue(),
            static_cast<int>(record.ResX.GetValue()), static_cast<int>(record.ResY.GetValue()),
            static_cast<int>(record.Rotation.GetValue()), m_post, m_done);
        // A true result is the refusal here, the reverse of what Request returns to its caller.
        if (images->PostTail(std::move(picture))) {
            (void)PostThumbnail(m_post, m_done, {}); // refused: the window goes without it
            return 0;
        }
        return 1;
    }

private:
    std::string m_fileGuid;
    // Only carried here: it is not given to this command's base, but becomes the cull key of the
    // picture command.
    std::string m_cullKey;
    DbCallPoster m_post;
    std::shared_ptr<CFileThumbnailCmd::Done> m_done;
};

} // namespace

bool CFileThumbnailCmd::Request(const std::string& fileGuid, const std::string& cullKey, DbCallPoster post,
                                Done done)
{
    // Refused before anything is queued, so in this case the callback is not called and the caller
    // has only the false to go by.
    if (GetImageDispatch() == nullptr || fileGuid.empty())
        return false;
    // At the tail, so that the thumbnails come in the order of their files.
    return DB_PostCommand(std::make_unique<ReadThumbnailRecordCmd>(fileGuid, cullKey, std::move(post),
                                                                   std::make_shared<Done>(std::move(done))));
}

CFileThumbnailCmd::CFileThumbnailCmd(const std::string& cullKey, std::string fileGuid, std::string pathGuid,
                                     std::string fileName, std::string fileDate, int resX, int resY, int rotation,
                                     DbCallPoster post, std::shared_ptr<Done> done)
    : CLiveCmd(cullKey), m_fileGuid(std::move(fileGuid)), m_pathGuid(std::move(pathGuid)),
      m_fileName(std::move(fileName)), m_fileDate(std::move(fileDate)), m_resX(resX), m_resY(resY),
      m_rotation(rotation), m_post(std::move(post)), m_done(std::move(done))
{
}

int CFileThumbnailCmd::Execute()
{
    CLiveImageDescriptor descriptor;
    descriptor.SetFileGuidText(m_fileGuid);
    descriptor.SetRequestedSize(kThumbnailSize, kThumbnailSize);
    auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
    CLiveImageObject* image = nullptr;
    CGetScanThumbCmd thumbnail(m_fileGuid, m_pathGuid, m_fileName, m_fileDate, m_resX, m_resY, GetDBDispatch(),
                               cache, GetImageDispatch(), descriptor, &image);
    // Called directly instead of being queued, so the image pointer is settled when the next lines
    // read it. This command is already on the image dispatcher.
    const int found = thumbnail.Execute();
    // Without a cache the image is this command's.
    const std::unique_ptr<CLiveImageObject> owned(cache == nullptr ? image : nullptr);
    FileThumbnail result;
    // Set before the outcome is known, so a failure in this step still reports the stored
    // rotation, while one in the record step reports 0.
    result.rotation = m_rotation;
    // The bytes are copied out, so the result does not depend on the image, which is freed at the
    // end of this method when there is no cache.
    if (found != 0 && image != nullptr && image->CopyData(result.jpeg)) {
        auto picture = std::make_shared<Bitmap32>();
        if (DecodeJpegToBitmap(result.jpeg.data(), static_cast<int>(result.jpeg.size()), *picture,
                               kMaxThumbnailPixels))
            result.picture = std::move(picture);
    }
    // Noted now because the result is moved away in the return statement, after which its picture
    // can no longer be tested.
    const bool shown = result.picture != nullptr;
    // Bytes that did not decode are dropped, so a receiver gets JPEG bytes and picture together or
    // neither.
    if (!shown)
        result.jpeg.clear();
    // The post stands first in the condition so that it also happens when there is no picture to
    // show.
    return PostThumbnail(m_post, m_done, std::move(result)) && shown ? 1 : 0;
}
