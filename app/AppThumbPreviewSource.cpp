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
#include "imaging/DecodeJpegThen.h"
#include "imaging/thumbnails/FileThumbnailCmd.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/thumbnails/ThumbDescriptor.h"
#include "platform/image/Bitmap32.h"
#include "platform/qt/QtCallQueue.h"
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

// A thumbnail (kept unturned) turned by the file's rotation.
QImage TurnedThumbnail(const Bitmap32& bitmap, int rotation)
{
    if (rotation % 90 == 0 && rotation % 360 != 0)
        return ImageOverBitmap(bitmap).transformed(QTransform().rotate(rotation));
    return ImageOverBitmap(bitmap).copy(); // the copy outlives the bitmap
}

// One thumbnail asked for a receiver, found and decoded on the picture
// dispatcher. A child of the receiver: an answer that comes after the
// receiver went is dropped with it.
class ThumbnailAnswer : public QObject {
public:
    ThumbnailAnswer(QObject& receiver, std::function<void(std::optional<QImage>)> shown)
        : QObject(&receiver), m_calls(this), m_shown(std::move(shown))
    {
    }

    std::function<bool(std::function<void()>)> Poster() const { return m_calls.Poster(); }

    void Answer(const FileThumbnail& thumbnail)
    {
        std::optional<QImage> picture;
        if (thumbnail.picture)
            picture = TurnedThumbnail(*thumbnail.picture, thumbnail.rotation);
        const std::function<void(std::optional<QImage>)> shown = std::move(m_shown);
        deleteLater(); // one answer is all it waits for
        if (shown)
            shown(std::move(picture));
    }

private:
    platform::QtCallQueue m_calls;
    std::function<void(std::optional<QImage>)> m_shown;
};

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
        std::string bytes;
        std::vector<std::uint8_t> data;
        if (image == nullptr || !image->CopyData(data))
            return;
        bytes.assign(data.begin(), data.end());
        // Another member's picture: decoded on the picture dispatcher.
        const int rotation = m_item->GetFileRecord()->Rotation.GetValue();
        (void)DecodeJpegThen(std::move(bytes), Bitmap32::kMaxMemberPixels, m_calls.Poster(),
                             [this, rotation](const std::shared_ptr<const Bitmap32>& picture) {
                                 if (!picture || m_told)
                                     return;
                                 m_told = true;
                                 m_arrived(TurnedThumbnail(*picture, rotation));
                                 deleteLater(); // one picture is all it waits for
                             });
    }

    std::unique_ptr<CSelfManagedCollection> m_collection;
    CLiveObjectPtr<CLiveThumbObject> m_item;
    std::function<void(const QImage&)> m_arrived;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    platform::QtCallQueue m_calls{this};
    bool m_told = false;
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

void CAppThumbPreviewSource::Thumbnail(const std::string& fileKey, QObject& receiver,
                                       std::function<void(std::optional<QImage>)> shown)
{
    auto* const answer = new ThumbnailAnswer(receiver, std::move(shown)); // the receiver's child
    if (!CFileThumbnailCmd::Request(fileKey, kNoCullKey, answer->Poster(),
                                    [answer](const FileThumbnail& thumbnail) { answer->Answer(thumbnail); }))
        answer->Answer({}); // no session's pictures: none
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
