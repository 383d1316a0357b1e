/*
 * Finds or makes one file's thumbnail and hands it out through the caller's pointer. Execute tries
 * the cache, the stored row and the image queue in that order, and Decode reads the picture file
 * only when none of them settles it. A decoded picture is published first and stored afterwards,
 * through Store, which writes directly or queues a copy according to the thread it runs on.
 */
#include "imaging/GetScanThumbCmd.h"

#include "core/threads/Dispatcher.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "imaging/AddThumbCmd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/StoredThumbnail.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The storing of a thumbnail made off the database thread, queued to the
// database with a copy of the bytes: the image may be emptied meanwhile.
class StoreThumbCopyCmd : public CLiveCmd {
public:
    StoreThumbCopyCmd(std::vector<std::uint8_t> bytes, int width, int height, std::string fileGuid,
                      std::string fileDate, int resX, int resY)
        : CLiveCmd(kNoCullKey), m_bytes(std::move(bytes)), m_width(width), m_height(height),
          m_fileGuid(std::move(fileGuid)), m_fileDate(std::move(fileDate)), m_resX(resX), m_resY(resY)
    {
    }
    int Execute() override
    {
        return CAddThumbCmd::StoreBytes(m_bytes.data(), m_bytes.size(), m_width, m_height, m_fileGuid, m_fileDate,
                                        m_resX, m_resY);
    }

private:
    // The command's own copy, which stays valid however long it waits in the queue.
    std::vector<std::uint8_t> m_bytes;
    int m_width;
    int m_height;
    std::string m_fileGuid;
    std::string m_fileDate;
    int m_resX;
    int m_resY;
};

} // namespace

CGetScanThumbCmd::CGetScanThumbCmd(std::string fileGuid, std::string pathGuid, std::string fileName,
                                   std::string fileDate, int resX, int resY, Dispatcher* database,
                                   CLiveImageCache* cache, ImageDispatch* images,
                                   const CLiveImageDescriptor& descriptor, CLiveImageObject** result)
    : CLiveCmd(kNoCullKey), m_fileGuid(std::move(fileGuid)), m_pathGuid(std::move(pathGuid)),
      m_fileName(std::move(fileName)), m_fileDate(std::move(fileDate)), m_resX(resX), m_resY(resY),
      m_database(database), m_cache(cache), m_images(images), m_descriptor(descriptor), m_result(result)
{
}

int CGetScanThumbCmd::Execute()
{
    // The caller's pointer must outlive the command, since the result is written through it during
    // Execute.
    if (!m_result)
        return 0;
    *m_result = m_cache ? m_cache->Lookup(m_descriptor) : nullptr;
    if (*m_result)
        return 1;
    std::unique_ptr<CLiveImageObject> image;
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    // Without a thumbnail database the file counts as not stored, so it can still be decoded.
    switch (thumbs ? ReadStoredThumbnail(*thumbs, m_fileGuid, m_descriptor, image) : StoredThumbnail::kNotStored) {
    case StoredThumbnail::kNotStored:
        break;
    case StoredThumbnail::kEmpty:
        // The result stays null although the answer is 1, so callers have to test the pointer too.
        return 1;
    case StoredThumbnail::kUnreadable:
        return 0;
    case StoredThumbnail::kFound:
        *m_result = m_cache ? m_cache->Add(m_descriptor, std::move(image)) : image.release();
        return 1;
    }
    // The queued request will bring the picture; the result stays null here as well.
    if (m_images && m_images->DispatchHasImageRequest(&m_descriptor))
        return 1;
    return Decode();
}

// Needs a database dispatcher, which Decode checks before calling.
void CGetScanThumbCmd::Store(const CLiveImageObject& image) const
{
    // Already on the database thread, the row is written at once; posting would only delay it.
    if (m_database->OnWorkerThread()) {
        (void)CAddThumbCmd::StoreImage(image, m_fileGuid, m_fileDate, m_resX, m_resY);
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!image.CopyData(bytes))
        return;
    // A refused one is freed: the file is decoded again next time.
    (void)m_database->PostTail(std::make_unique<StoreThumbCopyCmd>(std::move(bytes), image.GetWidth(),
                                                                   image.GetHeight(), m_fileGuid, m_fileDate, m_resX,
                                                                   m_resY));
}

// Answers 0 with the result still null when the folder is unknown or the decode yields no bytes.
int CGetScanThumbCmd::Decode()
{
    std::string path;
    if (!DB_GetFolderForPathGuid(m_pathGuid, path))
        return 0;
    // Joins folder and name with exactly one added slash where it is lacking: "/a/b" and "c.jpg"
    // give "/a/b/c.jpg", as does "/a/b/".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += m_fileName;
    int width = 0;
    int height = 0;
    // Read before SetImageSize below changes the descriptor: the decode is given the requested
    // size.
    m_descriptor.GetRequestedSize(width, height);
    std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().DecodeToJpeg(
        path, CLiveImageDecoder::kNoTransformation, width, height, 0, kQuality, 0, 0);
    if (!image || !image->HasData())
        return 0;
    int result = 1;
    if (m_cache) {
        image->SetGuidText(m_fileGuid);
        // The descriptor takes the size the decode really gave before the image is added under it.
        m_descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
        *m_result = m_cache->Add(m_descriptor, std::move(image));
        // The cache may give back null; that counts as a failure, and nothing is stored then.
        result = *m_result ? 1 : 0;
    } else {
        *m_result = image.release();
    }
    // The thumbnail is shown whether or not it could be kept.
    if (m_database && *m_result)
        Store(**m_result);
    // The outcome of the store is left out of the answer.
    return result;
}
