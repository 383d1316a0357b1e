#include "app/AppThumbPreviewSource.h"

#include "app/services/ItemViewerOpener.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/live/LiveObject.h"
#include "core/live/RefCounted.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/AlbumThumbnails.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/thumbnails/ThumbDescriptor.h"
#include "platform/image/Bitmap32.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/PLBmpWnd.h"

#include <QObject>
#include <QTransform>

#include <cstdint>
#include <utility>

namespace {

// Names compare without case, as the album views sort them; the key keeps
// equal names in one order.
const std::string kAlbumFilesSql =
    "SELECT FileInfo.FileGUID FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = AlbumToFiles.FileGUID "
    "WHERE AlbumToFiles.AlbumGUID = ? ORDER BY FileInfo.Name COLLATE NOCASE, FileInfo.FileGUID";

constexpr std::uint32_t kPictureArrivedMessage = 1026;

// A thumbnail's JPEG bytes turned by the file's rotation (thumbnails are
// kept unturned); none for bytes that are no JPEG.
std::optional<QImage> TurnedThumbnail(const void* bytes, int length, int rotation)
{
    Bitmap32 bitmap;
    if (!DecodeJpegToBitmap(bytes, length, bitmap))
        return std::nullopt;
    if (rotation % 90 == 0 && rotation % 360 != 0)
        return ImageOverBitmap(bitmap).transformed(QTransform().rotate(rotation));
    return ImageOverBitmap(bitmap).copy(); // the copy outlives the bitmap
}

// One file's thumbnail asked of its owner: the file's item in a collection
// of its own, whose change event (the picture came) reaches the UI thread.
// The receiver owns it once started; the collection goes with it and leaves
// the collection manager, so a pull that ends later tells nobody.
class ThumbnailPull : public QObject {
public:
    ThumbnailPull(std::unique_ptr<CT_FileInfo> record, std::function<void(const QImage&)> arrived)
        : m_collection(CSelfManagedCollection::Create("ThumbnailPull")), m_arrived(std::move(arrived))
    {
        const std::string key = record->FileGUID.GetValue();
        auto* const item = new CLiveThumbObject(key.c_str());
        item->SetFileRecord(record.release());
        // The manager starts the object's count: the references come after.
        (void)m_collection->AddObject(item);
        m_item = CLiveObjectPtr<CLiveThumbObject>(item);
        m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
            OnCollectionEvent(message);
        });
        m_collection->SetNotify(true);
        CLiveEvent* event = nullptr;
        if (m_collection->GetEvent(&event)) {
            m_event = RefPtr<CLiveEvent>::Adopt(event);
            m_cookie = m_event->SubscribeWindow(m_target, kPictureArrivedMessage);
        }
    }
    ~ThumbnailPull() override
    {
        if (m_event)
            (void)m_event->Unsubscribe(m_cookie);
    }
    ThumbnailPull(const ThumbnailPull&) = delete;
    ThumbnailPull& operator=(const ThumbnailPull&) = delete;

    // The item's picture from the session's cache, its stored thumbnail or
    // its owner, looked up on the database thread; nothing waits here.
    void Start(IRemoteThumbRequester& requester, CLiveImageCache& cache)
    {
        IRemoteThumbRequester::Batch batch;
        CLiveImageDescriptor descriptor;
        MakeThumbDescriptor(descriptor, *m_item->GetFileRecord());
        batch.objects.push_back(m_item);
        batch.descriptors.push_back(descriptor);
        batch.collection = m_collection.get();
        batch.lookup = GetDBDispatch();
        batch.cache = &cache;
        requester.RequestRemoteThumbs(std::move(batch));
    }

private:
    void OnCollectionEvent(const platform::Message& message)
    {
        if (message.id != kPictureArrivedMessage || !m_event || message.lParam != m_cookie)
            return;
        if (ArgList* const args = m_event->PopArgs(m_cookie))
            args->Release();
        CLiveImageObject* const image = m_item->GetImage();
        std::vector<std::uint8_t> bytes;
        if (image == nullptr || !image->CopyData(bytes))
            return;
        const std::optional<QImage> picture = TurnedThumbnail(bytes.data(), static_cast<int>(bytes.size()),
                                                              m_item->GetFileRecord()->Rotation.GetValue());
        if (!picture)
            return;
        m_arrived(*picture);
        deleteLater(); // one picture is all it waits for
    }

    std::unique_ptr<CSelfManagedCollection> m_collection;
    CLiveObjectPtr<CLiveThumbObject> m_item;
    std::function<void(const QImage&)> m_arrived;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    RefPtr<CLiveEvent> m_event;
    std::uint32_t m_cookie = 0;
};

} // namespace

CAppThumbPreviewSource::CAppThumbPreviewSource(IItemViewerOpener& viewer) : m_viewer(viewer)
{
}

std::vector<std::string> CAppThumbPreviewSource::AlbumFileKeys(const std::string& albumGuid)
{
    std::optional<std::vector<std::string>> keys = DB_Call([&albumGuid](CLiveDB& database) {
        std::vector<std::string> found;
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        if (!query || !query->OpenCursorWith(kAlbumFilesSql, {albumGuid}))
            return found;
        while (query->NextRow(nullptr))
            found.push_back(query->CursorText(0));
        return found;
    });
    return keys ? std::move(*keys) : std::vector<std::string>{};
}

std::optional<QImage> CAppThumbPreviewSource::Thumbnail(const std::string& fileKey)
{
    const void* bytes = nullptr;
    int length = 0;
    if (!GetFileThumbnail(fileKey, &bytes, &length))
        return std::nullopt;
    CT_FileInfo record;
    const int rotation = DB_GetFileInfo(fileKey, &record) && record.FileGUID.GetValue() == fileKey
                             ? record.Rotation.GetValue()
                             : 0;
    return TurnedThumbnail(bytes, length, rotation);
}

void CAppThumbPreviewSource::OpenItemViewer(QWidget& parent, const std::string& fileKey)
{
    m_viewer.OpenItemViewer(&parent, fileKey);
}

void CAppThumbPreviewSource::PullThumbnail(const std::string& fileKey, QObject& receiver,
                                           std::function<void(const QImage&)> arrived)
{
    IRemoteThumbRequester* const requester = CurrentInstance<IRemoteThumbRequester>::Get();
    auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
    auto record = std::make_unique<CT_FileInfo>();
    // Without the session's collection manager a pull ending after the
    // receiver went would tell a collection that is gone. A file of this
    // computer has its thumbnail made from the file itself.
    if (requester == nullptr || cache == nullptr || CLiveCollectionManager::GetInstance() == nullptr
        || !DB_GetFileInfo(fileKey, record.get())
        || record->FileGUID.GetValue() != fileKey || record->IsLocalFile.IsSet())
        return;
    auto pull = std::make_unique<ThumbnailPull>(std::move(record), std::move(arrived));
    pull->Start(*requester, *cache);
    pull.release()->setParent(&receiver); // the receiver's from now on
}
